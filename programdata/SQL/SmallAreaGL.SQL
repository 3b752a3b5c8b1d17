SELECT AreaID, AreaName, Area, MMID, LMU, TonsOfCoal, MMName, Message, Geo_Location
FROM AreaSmall A
ORDER BY Geo_Location, AreaName, AreaID

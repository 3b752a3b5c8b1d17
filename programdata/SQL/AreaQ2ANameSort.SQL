SELECT * FROM Area A WHERE (A.SeamID = :SeamID) ORDER BY A.AreaName, A.AreaID

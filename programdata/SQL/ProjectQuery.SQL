SELECT *
FROM Area A
WHERE (A.ProjectID = :ProjectID)
ORDER BY A.MineTypeID, A.MMID, A.AreaID;

SELECT * FROM Area A WHERE (A.SeamID = :SeamID) ORDER BY A.SortingCode, A.AreaID

-- Payments of a version 6 file in use: the paid receipts of rows.sql, one
-- of them in the history, keys with a gap, an amount with four decimals.
INSERT INTO skjlb(iid, sksj, skr, skfs, je, sjxh, lbmc) VALUES
  (1, '2023-10-02 09:15:00', '管理员', '现金', 103.3356, '00000001', '销售单'),
  (2, '2023-10-03 10:20:30', '李四', '微信', 104.4456, '00000002', '销售单'),
  (4, '2023-12-01 08:00:00', '李四', '现金', 102.2256, '00000006', '销售单');

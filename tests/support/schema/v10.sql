-- Version 10: the file changes nothing (the server's text types and list
-- index only).
PRAGMA user_version = 10;

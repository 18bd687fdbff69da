-- The settings database: one table, one record (ID 1); every column has a usable default.
CREATE TABLE Settings (
  ID INTEGER PRIMARY KEY,
  MouseSensitivity INTEGER DEFAULT 3,
  ScreenWidth INTEGER DEFAULT 1024,
  ScreenHeight INTEGER DEFAULT 768,
  RenderDevice TEXT DEFAULT 'OpenGL',
  ViewDistance REAL DEFAULT 60000,
  FogDistance REAL DEFAULT 30000,
  FogColor REAL DEFAULT 0,
  WireFrame BOOLEAN DEFAULT False,
  SoundEnabled BOOLEAN DEFAULT True,
  Score1st TEXT DEFAULT '1st 0(s)',
  Score2nd TEXT DEFAULT '2nd 0(s) 0(s)',
  Score1 INTEGER DEFAULT 0,
  Score2 INTEGER DEFAULT 0,
  Score3 INTEGER DEFAULT 0,
  GainMode INTEGER DEFAULT 0,
  MuseTime TEXT DEFAULT '',
  WonTime INTEGER DEFAULT 0,
  SakeTime TEXT DEFAULT '',
  TooTime INTEGER DEFAULT 0,
  DownTime TEXT DEFAULT '',
  LocX REAL DEFAULT 0,
  LocY REAL DEFAULT 0,
  LocZ REAL DEFAULT 0,
  BoxSize INTEGER DEFAULT 150000
);
INSERT INTO Settings (ID) VALUES (1);

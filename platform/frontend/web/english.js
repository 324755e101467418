// English for the lines the programs print in German: the page shows it under the program's own
// words. Each entry is a pattern of the whole line and its English ($1: what the pattern caught).
Module.english = [
  [/^Nun werden (\d+) KByte RAM angefordert\.\.\.$/, 'Now requesting $1 KB of RAM...'],
  [/^Leider ist der größte freie XMS-Block zu klein!$/, 'Sorry, the largest free XMS block is too small!'],
  [/^Fehler bei Speicheranforderung!$/, 'Error while requesting the memory!'],
  [/^Speicher wurde befreit!$/, 'The memory has been freed!'],
  [/^Fehler beim Befreien des Speichers!$/, 'Error while freeing the memory!'],
  [/^ArcCos-Fehler$/, 'ArcCos error'],
  [/^keine Maus\?!$/, 'no mouse?!'],
  [/^Maus\?$/, 'Mouse?'],
  [/^kein Drehwinkel ausgesucht!$/, 'no rotation angle chosen!'],
  [/^Ein Fehler ist bei der Initialisierung des XMS-Speichers aufgetreten!$/,
    'An error occurred while initialising the XMS memory!'],
  [/^Es darf kein Ramlaufwerk oder EMS eingerichtet sein!$/, 'There must be no RAM drive or EMS set up!'],
  [/^Noch kein XMS reserviert!$/, 'No XMS reserved yet!'],
  [/^In dieser Unit nur eine Reservierung möglich!$/, 'Only one reservation is possible in this unit!'],
];

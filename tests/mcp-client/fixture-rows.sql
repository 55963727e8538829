-- Rows of the interoperability test's database, loaded after
-- ../fixtures/schema.sql: 45 plain meetings (three resource pages), a
-- recurring series of three, one meeting with an automatic title, and one
-- meeting with a note, a participant, an action item and a transcript.

WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 45)
INSERT INTO sessions
SELECT printf('plain-%02d', i), 'w1', 'u1', printf('Plain meeting %d', i), 0, 'meeting', 'done',
       strftime('%Y-%m-%dT%H:%M:%SZ', '2024-01-01', printf('+%d hours', i)),
       strftime('%Y-%m-%dT%H:%M:%SZ', '2024-01-01', printf('+%d hours', i)),
       strftime('%Y-%m-%dT%H:%M:%SZ', '2024-01-01', printf('+%d hours', i)),
       '', 'UTC', 'en', '', '', '', '', '[]', '{}', '', '', '{}', NULL
FROM n;

INSERT INTO sessions VALUES
  ('series-1', 'w1', 'u1', 'Weekly sync', 0, 'meeting', 'done', '2024-03-01T09:00:00Z',
   '2024-03-01T10:00:00Z', '2024-03-01T09:00:00Z', '2024-03-01T10:00:00Z', 'UTC', 'en', '', '',
   '', 'weekly', '[]', '{}', '', '', '{}', NULL),
  ('series-2', 'w1', 'u1', '', 0, 'meeting', 'done', '2024-03-08T09:00:00Z',
   '2024-03-08T10:00:00Z', '', '', 'UTC', 'en', '', '', '', 'weekly', '[]', '{}', '', '', '{}',
   NULL),
  ('series-3', 'w1', 'u1', 'Generated title', 1, 'meeting', 'done', '2024-03-15T09:00:00Z',
   '2024-03-15T10:00:00Z', '2024-03-15T09:00:00Z', '', 'UTC', 'en', '', '', '', 'weekly', '[]',
   '{}', '', '', '{}', NULL),
  ('full', 'w1', 'u1', 'Planning review', 0, 'meeting', 'done', '2024-04-01T09:00:00Z',
   '2024-04-01T10:00:00Z', '2024-04-01T09:00:00Z', '2024-04-01T10:00:00Z', 'UTC', 'en', '', '',
   '', '', '[]', '{}', '', '', '{}', NULL);

INSERT INTO session_documents VALUES
  ('note-1', 'w1', 'full', 'note', '', 'Notes', 'markdown', 'Ship the **beta**.', '', '{}', 0,
   'u1', 'u1', '2024-04-01T10:00:00Z', '2024-04-01T10:00:00Z', NULL);

INSERT INTO humans VALUES
  ('h1', 'w1', 'Ada Lovelace', 'ada@example.com', 'Engineer', 'o1', '2024-01-01T00:00:00Z',
   '2024-01-01T00:00:00Z', NULL);
INSERT INTO organizations VALUES
  ('o1', 'w1', 'Analytical Engines', '2024-01-01T00:00:00Z', '2024-01-01T00:00:00Z', NULL);
INSERT INTO session_participants VALUES
  ('p1', 'w1', 'u1', 'full', 'h1', 'Ada', 'ada@example.com', 'attendee', 'calendar', '{}',
   '2024-04-01T09:00:00Z', '2024-04-01T09:00:00Z', NULL);

INSERT INTO action_items VALUES
  ('a1', 'w1', 'full', 'note', 'note-1', 0, 'h1', 'open', 'Write the release notes', '{}', '',
   NULL, 'u1', 'u1', '{}', '2024-04-01T10:00:00Z', '2024-04-01T10:00:00Z', NULL);

INSERT INTO transcripts VALUES
  ('t1', 'w1', 'u1', 'full', 'microphone', 'local', 'base', 'en', 1711962000000, 1711965600000,
   '', '', '[{"text":"Good"},{"text":"morning"},{"text":"everyone"}]', '[]', '{}',
   '2024-04-01T10:00:00Z', '2024-04-01T10:00:00Z', NULL);

-- The demo database: a small workspace of meetings as the desktop application
-- stores them, loaded on top of tests/fixtures/schema.sql by
-- scripts/build-demo-db. Twelve live meetings (four of them one recurring
-- series, one with an automatic title, one without a start time), rich-text
-- notes and summaries, participants (one linked to a deleted person),
-- action items, transcripts, and soft-deleted rows of every kind.

BEGIN;

-- People and organisations -----------------------------------------------

INSERT INTO organizations (id, workspace_id, name, created_at, updated_at, deleted_at) VALUES
  ('org-lighthouse', 'ws-demo', 'Lighthouse Labs', '2025-01-06T08:00:00Z', '2025-01-06T08:00:00Z', NULL),
  ('org-northwind', 'ws-demo', 'Northwind Traders', '2025-01-06T08:00:00Z', '2025-02-11T10:00:00Z', NULL),
  ('org-oldco', 'ws-demo', 'Old Partner Co', '2025-01-06T08:00:00Z', '2025-02-01T08:00:00Z', '2025-02-01T08:00:00Z');

INSERT INTO humans (id, workspace_id, name, email, job_title, organization_id, created_at, updated_at, deleted_at) VALUES
  ('hum-ada', 'ws-demo', 'Ada Lovelace', 'ada@lighthouse.example', 'Head of Product', 'org-lighthouse', '2025-01-06T08:00:00Z', '2025-01-06T08:00:00Z', NULL),
  ('hum-grace', 'ws-demo', 'Grace Hopper', 'grace@lighthouse.example', 'Staff Engineer', 'org-lighthouse', '2025-01-06T08:00:00Z', '2025-01-06T08:00:00Z', NULL),
  ('hum-alan', 'ws-demo', 'Alan Turing', 'alan@lighthouse.example', 'Research Lead', 'org-lighthouse', '2025-01-06T08:00:00Z', '2025-01-06T08:00:00Z', NULL),
  ('hum-katherine', 'ws-demo', 'Katherine Johnson', 'katherine@northwind.example', 'VP Operations', 'org-northwind', '2025-01-20T08:00:00Z', '2025-01-20T08:00:00Z', NULL),
  ('hum-margaret', 'ws-demo', 'Margaret Hamilton', 'margaret@oldco.example', 'Consultant', 'org-oldco', '2025-01-06T08:00:00Z', '2025-01-06T08:00:00Z', NULL),
  -- Deleted: participants linked to him keep their own name and email.
  ('hum-linus', 'ws-demo', 'Linus Example', 'linus@lighthouse.example', 'Contractor', 'org-lighthouse', '2025-01-06T08:00:00Z', '2025-02-20T08:00:00Z', '2025-02-20T08:00:00Z');

-- Meetings -----------------------------------------------------------------

INSERT INTO sessions (id, workspace_id, owner_user_id, title, title_is_default, kind, status,
                      created_at, updated_at, started_at, ended_at, timezone, language,
                      event_id, external_event_id, external_provider, series_id,
                      source_apps_json, event_json, folder_path, slug, metadata_json, deleted_at) VALUES
  ('ses-weekly-0303', 'ws-demo', 'user-ada', 'Weekly product sync', 0, 'meeting', 'completed',
   '2025-03-03T08:55:00Z', '2025-03-03T10:05:00Z', '2025-03-03T09:00:00Z', '2025-03-03T09:45:00Z',
   'Europe/London', 'en', 'evt-weekly-0303', 'gcal-weekly_20250303', 'google', 'series-weekly-sync',
   '["zoom"]', '{"recurring":true}', 'Product/Weekly', 'weekly-product-sync-2025-03-03', '{}', NULL),
  ('ses-weekly-0310', 'ws-demo', 'user-ada', 'Weekly product sync', 0, 'meeting', 'completed',
   '2025-03-10T08:56:00Z', '2025-03-10T10:01:00Z', '2025-03-10T09:00:00Z', '2025-03-10T09:40:00Z',
   'Europe/London', 'en', 'evt-weekly-0310', 'gcal-weekly_20250310', 'google', 'series-weekly-sync',
   '["zoom"]', '{"recurring":true}', 'Product/Weekly', 'weekly-product-sync-2025-03-10', '{}', NULL),
  ('ses-weekly-0317', 'ws-demo', 'user-ada', 'Weekly product sync', 0, 'meeting', 'completed',
   '2025-03-17T08:58:00Z', '2025-03-17T09:50:00Z', '2025-03-17T09:00:00Z', '2025-03-17T09:35:00Z',
   'Europe/London', 'en', 'evt-weekly-0317', 'gcal-weekly_20250317', 'google', 'series-weekly-sync',
   '["zoom"]', '{"recurring":true}', 'Product/Weekly', 'weekly-product-sync-2025-03-17', '{}', NULL),
  ('ses-weekly-0324', 'ws-demo', 'user-ada', 'Weekly product sync: launch readiness', 0, 'meeting', 'completed',
   '2025-03-24T08:57:00Z', '2025-03-24T10:10:00Z', '2025-03-24T09:00:00Z', '2025-03-24T09:50:00Z',
   'Europe/London', 'en', 'evt-weekly-0324', 'gcal-weekly_20250324', 'google', 'series-weekly-sync',
   '["zoom"]', '{"recurring":true}', 'Product/Weekly', 'weekly-product-sync-2025-03-24', '{}', NULL),
  ('ses-kickoff', 'ws-demo', 'user-ada', 'Project Lighthouse kick-off', 0, 'meeting', 'completed',
   '2025-02-17T13:50:00Z', '2025-02-17T15:30:00Z', '2025-02-17T14:00:00Z', '2025-02-17T15:00:00Z',
   'Europe/London', 'en', 'evt-kickoff', 'gcal-kickoff', 'google', '',
   '["meet"]', '{}', 'Projects/Lighthouse', 'project-lighthouse-kick-off', '{}', NULL),
  ('ses-design-review', 'ws-demo', 'user-ada', 'Design review: onboarding flow', 0, 'meeting', 'completed',
   '2025-03-05T15:55:00Z', '2025-03-05T17:10:00Z', '2025-03-05T16:00:00Z', '2025-03-05T16:50:00Z',
   'Europe/London', 'en', '', '', '', '',
   '["figma","zoom"]', '{}', 'Design', 'design-review-onboarding-flow', '{}', NULL),
  ('ses-one-on-one', 'ws-demo', 'user-ada', '1:1 Ada / Grace', 0, 'meeting', 'completed',
   '2025-03-06T11:00:00Z', '2025-03-06T11:40:00Z', '2025-03-06T11:00:00Z', '2025-03-06T11:30:00Z',
   'Europe/London', 'en', 'evt-1on1', 'gcal-1on1', 'google', '',
   '[]', '{}', '', '1-1-ada-grace', '{}', NULL),
  ('ses-customer', 'ws-demo', 'user-ada', 'Customer call — Northwind', 0, 'meeting', 'completed',
   '2025-03-12T14:58:00Z', '2025-03-12T16:00:00Z', '2025-03-12T15:00:00Z', '2025-03-12T15:45:00Z',
   'America/New_York', 'en', 'evt-northwind', 'outlook-AAMk-northwind', 'microsoft', '',
   '["teams"]', '{"organizer":"katherine@northwind.example"}', 'Customers/Northwind', 'customer-call-northwind', '{}', NULL),
  ('ses-untitled', 'ws-demo', 'user-ada', 'Meeting on 2 April', 1, 'meeting', 'completed',
   '2025-04-02T10:29:00Z', '2025-04-02T11:05:00Z', '2025-04-02T10:30:00Z', '2025-04-02T10:55:00Z',
   'Europe/London', 'en', '', '', '', '',
   '[]', '{}', '', 'meeting-on-2-april', '{}', NULL),
  ('ses-retro', 'ws-demo', 'user-ada', 'Sprint 14 retrospective', 0, 'meeting', 'completed',
   '2025-03-28T13:00:00Z', '2025-03-28T14:20:00Z', '2025-03-28T13:00:00Z', '2025-03-28T14:00:00Z',
   'Europe/London', 'en', '', '', '', '',
   '["miro"]', '{}', 'Engineering', 'sprint-14-retrospective', '{}', NULL),
  ('ses-hiring', 'ws-demo', 'user-ada', 'Hiring sync: backend role', 0, 'meeting', 'completed',
   '2025-03-20T16:00:00Z', '2025-03-20T16:40:00Z', '2025-03-20T16:00:00Z', '2025-03-20T16:30:00Z',
   'Europe/London', 'en', '', '', '', '',
   '[]', '{}', 'Hiring', 'hiring-sync-backend-role', '{}', NULL),
  -- No start time: listed by its creation time.
  ('ses-standup', 'ws-demo', 'user-ada', 'Quick standup notes', 0, 'note', 'draft',
   '2025-03-31T08:45:00Z', '2025-03-31T09:00:00Z', '', '',
   'Europe/London', 'en', '', '', '', '',
   '[]', '{}', '', 'quick-standup-notes', '{}', NULL),
  -- Soft-deleted: never listed, and its children are never returned.
  ('ses-cancelled', 'ws-demo', 'user-ada', 'Cancelled offsite planning', 0, 'meeting', 'cancelled',
   '2025-03-14T09:00:00Z', '2025-03-15T09:00:00Z', '2025-03-14T10:00:00Z', '',
   'Europe/London', 'en', '', '', '', '',
   '[]', '{}', '', 'cancelled-offsite-planning', '{}', '2025-03-15T09:00:00Z');

-- Notes and summaries --------------------------------------------------------
-- Notes are rich-text documents (body_format 'prosemirror_json'); a few
-- summaries are stored as Markdown text.

INSERT INTO session_documents (id, workspace_id, session_id, kind, template_id, title, body_format, body,
                               source_hash, generation_metadata_json, sort_order, created_by, updated_by,
                               created_at, updated_at, deleted_at) VALUES
  ('ses-weekly-0303', 'ws-demo', 'ses-weekly-0303', 'note', '', 'Notes', 'prosemirror_json',
   '{"type":"doc","content":[
     {"type":"heading","attrs":{"level":2},"content":[{"type":"text","text":"Agenda"}]},
     {"type":"bulletList","content":[
       {"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"Metrics review"}]}]},
       {"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"Roadmap for "},{"type":"text","marks":[{"type":"bold"}],"text":"Q2"}]}]}]},
     {"type":"paragraph","content":[{"type":"text","text":"Activation is up 4% week over week."}]}]}',
   '', '{}', 0, 'user-ada', 'user-ada', '2025-03-03T09:00:00Z', '2025-03-03T09:50:00Z', NULL),
  ('doc-weekly-0303-summary', 'ws-demo', 'ses-weekly-0303', 'summary', 'tpl-summary', 'Summary', 'markdown',
   'The team reviewed weekly metrics and agreed the Q2 roadmap themes.', 'h-0303', '{"model":"summarizer-2"}', 1,
   'system', 'system', '2025-03-03T09:50:00Z', '2025-03-03T09:50:00Z', NULL),

  ('ses-weekly-0310', 'ws-demo', 'ses-weekly-0310', 'note', '', 'Notes', 'prosemirror_json',
   '{"type":"doc","content":[
     {"type":"paragraph","content":[{"type":"text","text":"Follow-ups from last week:"}]},
     {"type":"taskList","content":[
       {"type":"taskItem","attrs":{"checked":true},"content":[{"type":"paragraph","content":[{"type":"text","text":"Share the metrics dashboard"}]}]},
       {"type":"taskItem","attrs":{"checked":false},"content":[{"type":"paragraph","content":[{"type":"text","text":"Draft the pricing FAQ"}]}]}]}]}',
   '', '{}', 0, 'user-ada', 'user-ada', '2025-03-10T09:00:00Z', '2025-03-10T09:45:00Z', NULL),
  -- An older draft of the same note, deleted.
  ('doc-weekly-0310-draft', 'ws-demo', 'ses-weekly-0310', 'note', '', 'Draft', 'markdown',
   'old draft', '', '{}', 0, 'user-ada', 'user-ada', '2025-03-10T08:00:00Z', '2025-03-10T08:00:00Z', '2025-03-10T09:00:00Z'),

  ('ses-weekly-0317', 'ws-demo', 'ses-weekly-0317', 'note', '', 'Notes', 'prosemirror_json',
   '{"type":"doc","content":[
     {"type":"paragraph","content":[{"type":"text","text":"Short sync; "},{"type":"mention-person","attrs":{"id":"hum-grace","type":"person","label":"Grace Hopper"}},{"type":"text","text":" demoed the new importer."}]},
     {"type":"codeBlock","attrs":{"language":"sh"},"content":[{"type":"text","text":"ovrin meetings list --query importer"}]}]}',
   '', '{}', 0, 'user-ada', 'user-ada', '2025-03-17T09:00:00Z', '2025-03-17T09:40:00Z', NULL),

  ('ses-weekly-0324', 'ws-demo', 'ses-weekly-0324', 'note', '', 'Notes', 'prosemirror_json',
   '{"type":"doc","content":[
     {"type":"heading","attrs":{"level":2},"content":[{"type":"text","text":"Launch readiness"}]},
     {"type":"orderedList","attrs":{"start":1},"content":[
       {"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"Docs are "},{"type":"text","marks":[{"type":"italic"}],"text":"nearly"},{"type":"text","text":" done"}]}]},
       {"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"Status page: "},{"type":"text","marks":[{"type":"link","attrs":{"href":"https://status.example.com"}}],"text":"status.example.com"}]}]}]},
     {"type":"blockquote","content":[{"type":"paragraph","content":[{"type":"text","text":"Ship it when the checklist is green."}]}]}]}',
   '', '{}', 0, 'user-ada', 'user-ada', '2025-03-24T09:00:00Z', '2025-03-24T09:55:00Z', NULL),
  ('doc-weekly-0324-summary', 'ws-demo', 'ses-weekly-0324', 'summary', 'tpl-summary', 'Summary', 'prosemirror_json',
   '{"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"Launch is on track for 7 April; docs and the status page are the last open items."}]}]}',
   'h-0324', '{"model":"summarizer-2"}', 1, 'system', 'system', '2025-03-24T09:55:00Z', '2025-03-24T09:55:00Z', NULL),
  ('doc-weekly-0324-decisions', 'ws-demo', 'ses-weekly-0324', 'summary', 'tpl-decisions', 'Decisions', 'markdown',
   '- Launch date: 7 April' || char(10) || '- Freeze on 3 April', 'h-0324d', '{"model":"summarizer-2"}', 2,
   'system', 'system', '2025-03-24T09:56:00Z', '2025-03-24T09:56:00Z', NULL),

  ('doc-kickoff-note', 'ws-demo', 'ses-kickoff', 'note', '', 'Kick-off notes', 'prosemirror_json',
   '{"type":"doc","content":[
     {"type":"heading","attrs":{"level":1},"content":[{"type":"text","text":"Project Lighthouse"}]},
     {"type":"paragraph","content":[{"type":"text","text":"Goal: a read-only view of every meeting for scripts and assistants."}]},
     {"type":"horizontalRule"},
     {"type":"paragraph","content":[{"type":"text","text":"Owner: "},{"type":"text","marks":[{"type":"bold"}],"text":"Ada"},{"type":"hardBreak"},{"type":"text","text":"Tech lead: Grace"}]},
     {"type":"image","attrs":{"src":"https://example.com/lighthouse.png","alt":"Lighthouse logo"}}]}',
   '', '{}', 0, 'user-ada', 'user-ada', '2025-02-17T14:00:00Z', '2025-02-17T15:10:00Z', NULL),
  ('doc-kickoff-summary', 'ws-demo', 'ses-kickoff', 'summary', 'tpl-summary', 'Summary', 'markdown',
   'Project Lighthouse starts with a four-week discovery phase led by Ada and Grace.', 'h-kick', '{}', 1,
   'system', 'system', '2025-02-17T15:05:00Z', '2025-02-17T15:05:00Z', NULL),

  ('doc-design-note', 'ws-demo', 'ses-design-review', 'note', '', 'Design review', 'prosemirror_json',
   '{"type":"doc","content":[
     {"type":"paragraph","content":[{"type":"text","text":"Reviewed the three onboarding screens. Feedback:"}]},
     {"type":"bulletList","content":[
       {"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"Step 2 asks for too much; move "},{"type":"text","marks":[{"type":"code"}],"text":"workspace_name"},{"type":"text","text":" later"}]}]},
       {"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","marks":[{"type":"strike"}],"text":"Dark mode first"},{"type":"text","text":" (postponed)"}]}]}]}]}',
   '', '{}', 0, 'user-ada', 'user-ada', '2025-03-05T16:00:00Z', '2025-03-05T16:55:00Z', NULL),

  ('ses-one-on-one', 'ws-demo', 'ses-one-on-one', 'note', '', 'Notes', 'markdown',
   'Career goals, conference talk in May, and on-call load.', '', '{}', 0,
   'user-ada', 'user-ada', '2025-03-06T11:00:00Z', '2025-03-06T11:35:00Z', NULL),

  ('doc-customer-note', 'ws-demo', 'ses-customer', 'note', '', 'Call notes', 'prosemirror_json',
   '{"type":"doc","content":[
     {"type":"paragraph","content":[{"type":"text","text":"Northwind wants SSO and an audit log before rolling out to 400 seats."}]},
     {"type":"taskList","content":[
       {"type":"taskItem","attrs":{"checked":false},"content":[{"type":"paragraph","content":[{"type":"text","text":"Send the security whitepaper"}]}]}]}]}',
   '', '{}', 0, 'user-ada', 'user-ada', '2025-03-12T15:00:00Z', '2025-03-12T15:50:00Z', NULL),
  ('doc-customer-summary', 'ws-demo', 'ses-customer', 'summary', 'tpl-summary', 'Summary', 'markdown',
   'Northwind is ready to expand once SSO and audit logging ship.', 'h-cust', '{}', 1,
   'system', 'system', '2025-03-12T15:50:00Z', '2025-03-12T15:50:00Z', NULL),

  ('doc-untitled-note', 'ws-demo', 'ses-untitled', 'note', '', '', 'prosemirror_json',
   '{"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"Ad-hoc chat about the release checklist."}]}]}',
   '', '{}', 0, 'user-ada', 'user-ada', '2025-04-02T10:30:00Z', '2025-04-02T10:56:00Z', NULL),

  ('doc-retro-note', 'ws-demo', 'ses-retro', 'note', '', 'Retro board', 'prosemirror_json',
   '{"type":"doc","content":[
     {"type":"heading","attrs":{"level":3},"content":[{"type":"text","text":"Went well"}]},
     {"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"Importer shipped on time"}]}]}]},
     {"type":"heading","attrs":{"level":3},"content":[{"type":"text","text":"To improve"}]},
     {"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"Flaky end-to-end tests"}]}]}]}]}',
   '', '{}', 0, 'user-ada', 'user-ada', '2025-03-28T13:00:00Z', '2025-03-28T14:05:00Z', NULL),

  ('doc-hiring-note', 'ws-demo', 'ses-hiring', 'note', '', 'Hiring', 'markdown',
   'Two candidates to on-site; one offer pending approval.', '', '{}', 0,
   'user-ada', 'user-ada', '2025-03-20T16:00:00Z', '2025-03-20T16:35:00Z', NULL),

  ('doc-standup-note', 'ws-demo', 'ses-standup', 'note', '', 'Standup', 'markdown',
   'Grace: importer fixes. Alan: search ranking. Ada: launch comms.', '', '{}', 0,
   'user-ada', 'user-ada', '2025-03-31T08:45:00Z', '2025-03-31T09:00:00Z', NULL),

  ('doc-cancelled-note', 'ws-demo', 'ses-cancelled', 'note', '', 'Offsite', 'markdown',
   'Venue shortlist.', '', '{}', 0, 'user-ada', 'user-ada', '2025-03-14T10:00:00Z', '2025-03-14T10:00:00Z', NULL);

-- Participants ---------------------------------------------------------------

INSERT INTO session_participants (id, workspace_id, owner_user_id, session_id, human_id, display_name, email,
                                  role, source, metadata_json, created_at, updated_at, deleted_at) VALUES
  ('par-0303-ada', 'ws-demo', 'user-ada', 'ses-weekly-0303', 'hum-ada', 'Ada', 'ada@old.example', 'organizer', 'calendar', '{}', '2025-03-03T08:55:00Z', '2025-03-03T08:55:00Z', NULL),
  ('par-0303-grace', 'ws-demo', 'user-ada', 'ses-weekly-0303', 'hum-grace', 'Grace', '', 'attendee', 'calendar', '{}', '2025-03-03T08:55:01Z', '2025-03-03T08:55:01Z', NULL),
  ('par-0310-ada', 'ws-demo', 'user-ada', 'ses-weekly-0310', 'hum-ada', 'Ada', '', 'organizer', 'calendar', '{}', '2025-03-10T08:56:00Z', '2025-03-10T08:56:00Z', NULL),
  ('par-0310-alan', 'ws-demo', 'user-ada', 'ses-weekly-0310', 'hum-alan', 'Alan', '', 'attendee', 'calendar', '{}', '2025-03-10T08:56:01Z', '2025-03-10T08:56:01Z', NULL),
  ('par-0317-ada', 'ws-demo', 'user-ada', 'ses-weekly-0317', 'hum-ada', 'Ada', '', 'organizer', 'calendar', '{}', '2025-03-17T08:58:00Z', '2025-03-17T08:58:00Z', NULL),
  ('par-0324-ada', 'ws-demo', 'user-ada', 'ses-weekly-0324', 'hum-ada', 'Ada', '', 'organizer', 'calendar', '{}', '2025-03-24T08:57:00Z', '2025-03-24T08:57:00Z', NULL),
  ('par-0324-grace', 'ws-demo', 'user-ada', 'ses-weekly-0324', 'hum-grace', 'Grace', '', 'attendee', 'calendar', '{}', '2025-03-24T08:57:01Z', '2025-03-24T08:57:01Z', NULL),
  ('par-0324-alan', 'ws-demo', 'user-ada', 'ses-weekly-0324', 'hum-alan', 'Alan', '', 'attendee', 'calendar', '{}', '2025-03-24T08:57:02Z', '2025-03-24T08:57:02Z', NULL),
  ('par-kickoff-ada', 'ws-demo', 'user-ada', 'ses-kickoff', 'hum-ada', 'Ada', '', 'organizer', 'calendar', '{}', '2025-02-17T13:50:00Z', '2025-02-17T13:50:00Z', NULL),
  ('par-kickoff-grace', 'ws-demo', 'user-ada', 'ses-kickoff', 'hum-grace', 'Grace', '', 'attendee', 'calendar', '{}', '2025-02-17T13:50:01Z', '2025-02-17T13:50:01Z', NULL),
  -- Linked to a deleted person: shows its own name and email, no organisation.
  ('par-kickoff-linus', 'ws-demo', 'user-ada', 'ses-kickoff', 'hum-linus', 'Linus (contractor)', 'linus@contractor.example', 'attendee', 'calendar', '{}', '2025-02-17T13:50:02Z', '2025-02-17T13:50:02Z', NULL),
  -- Linked to a person whose organisation is deleted: organisation id, no name.
  ('par-kickoff-margaret', 'ws-demo', 'user-ada', 'ses-kickoff', 'hum-margaret', 'Margaret', '', 'attendee', 'manual', '{}', '2025-02-17T13:50:03Z', '2025-02-17T13:50:03Z', NULL),
  ('par-design-ada', 'ws-demo', 'user-ada', 'ses-design-review', 'hum-ada', 'Ada', '', 'organizer', 'manual', '{}', '2025-03-05T15:55:00Z', '2025-03-05T15:55:00Z', NULL),
  ('par-design-guest', 'ws-demo', 'user-ada', 'ses-design-review', NULL, 'Sam (design agency)', 'sam@agency.example', 'attendee', 'manual', '{}', '2025-03-05T15:55:01Z', '2025-03-05T15:55:01Z', NULL),
  ('par-1on1-ada', 'ws-demo', 'user-ada', 'ses-one-on-one', 'hum-ada', 'Ada', '', 'organizer', 'calendar', '{}', '2025-03-06T11:00:00Z', '2025-03-06T11:00:00Z', NULL),
  ('par-1on1-grace', 'ws-demo', 'user-ada', 'ses-one-on-one', 'hum-grace', 'Grace', '', 'attendee', 'calendar', '{}', '2025-03-06T11:00:01Z', '2025-03-06T11:00:01Z', NULL),
  ('par-customer-ada', 'ws-demo', 'user-ada', 'ses-customer', 'hum-ada', 'Ada', '', 'attendee', 'calendar', '{}', '2025-03-12T14:58:00Z', '2025-03-12T14:58:00Z', NULL),
  ('par-customer-katherine', 'ws-demo', 'user-ada', 'ses-customer', 'hum-katherine', 'K. Johnson', '', 'organizer', 'calendar', '{}', '2025-03-12T14:58:01Z', '2025-03-12T14:58:01Z', NULL),
  -- Excluded from the meeting by the user: never listed.
  ('par-customer-assistant', 'ws-demo', 'user-ada', 'ses-customer', NULL, 'Meeting assistant', 'bot@assistant.example', 'attendee', 'excluded', '{}', '2025-03-12T14:58:02Z', '2025-03-12T14:58:02Z', NULL),
  ('par-retro-grace', 'ws-demo', 'user-ada', 'ses-retro', 'hum-grace', 'Grace', '', 'organizer', 'calendar', '{}', '2025-03-28T13:00:00Z', '2025-03-28T13:00:00Z', NULL),
  ('par-retro-alan', 'ws-demo', 'user-ada', 'ses-retro', 'hum-alan', 'Alan', '', 'attendee', 'calendar', '{}', '2025-03-28T13:00:01Z', '2025-03-28T13:00:01Z', NULL),
  -- Deleted participant.
  ('par-retro-old', 'ws-demo', 'user-ada', 'ses-retro', 'hum-ada', 'Ada', '', 'attendee', 'calendar', '{}', '2025-03-28T13:00:02Z', '2025-03-28T13:10:00Z', '2025-03-28T13:10:00Z'),
  ('par-hiring-ada', 'ws-demo', 'user-ada', 'ses-hiring', 'hum-ada', 'Ada', '', 'organizer', 'calendar', '{}', '2025-03-20T16:00:00Z', '2025-03-20T16:00:00Z', NULL),
  ('par-cancelled-ada', 'ws-demo', 'user-ada', 'ses-cancelled', 'hum-ada', 'Ada', '', 'organizer', 'calendar', '{}', '2025-03-14T09:00:00Z', '2025-03-14T09:00:00Z', NULL);

-- Action items -----------------------------------------------------------------

INSERT INTO action_items (id, workspace_id, session_id, source_type, source_id, source_order, assignee_human_id,
                          status, text, body_json, due_at, completed_at, created_by, updated_by, metadata_json,
                          created_at, updated_at, deleted_at) VALUES
  ('act-0303-1', 'ws-demo', 'ses-weekly-0303', 'summary', 'doc-weekly-0303-summary', 1, 'hum-ada', 'done',
   'Share the metrics dashboard', '{}', '2025-03-07', '2025-03-06T12:00:00Z', 'system', 'user-ada', '{}', '2025-03-03T09:50:00Z', '2025-03-06T12:00:00Z', NULL),
  ('act-0303-2', 'ws-demo', 'ses-weekly-0303', 'summary', 'doc-weekly-0303-summary', 2, 'hum-grace', 'open',
   'Draft the pricing FAQ', '{}', '2025-03-14', NULL, 'system', 'system', '{}', '2025-03-03T09:50:00Z', '2025-03-03T09:50:00Z', NULL),
  ('act-0324-1', 'ws-demo', 'ses-weekly-0324', 'summary', 'doc-weekly-0324-summary', 1, 'hum-alan', 'open',
   'Finish the launch docs', '{}', '2025-04-03', NULL, 'system', 'system', '{}', '2025-03-24T09:55:00Z', '2025-03-24T09:55:00Z', NULL),
  ('act-0324-2', 'ws-demo', 'ses-weekly-0324', 'summary', 'doc-weekly-0324-summary', 2, 'hum-grace', 'open',
   'Set up the status page', '{}', '2025-04-01', NULL, 'system', 'system', '{}', '2025-03-24T09:55:00Z', '2025-03-24T09:55:00Z', NULL),
  ('act-0324-old', 'ws-demo', 'ses-weekly-0324', 'summary', 'doc-weekly-0324-summary', 3, 'hum-ada', 'open',
   'Book the launch party', '{}', '', NULL, 'system', 'user-ada', '{}', '2025-03-24T09:55:00Z', '2025-03-25T08:00:00Z', '2025-03-25T08:00:00Z'),
  ('act-kickoff-1', 'ws-demo', 'ses-kickoff', 'note', 'doc-kickoff-note', 1, 'hum-grace', 'done',
   'Write the technical design', '{}', '2025-02-28', '2025-02-27T17:00:00Z', 'user-ada', 'user-ada', '{}', '2025-02-17T15:00:00Z', '2025-02-27T17:00:00Z', NULL),
  ('act-design-1', 'ws-demo', 'ses-design-review', 'note', 'doc-design-note', 1, 'hum-ada', 'open',
   'Move the workspace name to step 4', '{}', '', NULL, 'user-ada', 'user-ada', '{}', '2025-03-05T16:50:00Z', '2025-03-05T16:50:00Z', NULL),
  ('act-customer-1', 'ws-demo', 'ses-customer', 'note', 'doc-customer-note', 1, 'hum-ada', 'open',
   'Send the security whitepaper to Katherine', '{}', '2025-03-14', NULL, 'user-ada', 'user-ada', '{}', '2025-03-12T15:45:00Z', '2025-03-12T15:45:00Z', NULL),
  ('act-customer-2', 'ws-demo', 'ses-customer', 'summary', 'doc-customer-summary', 2, '', 'open',
   'Estimate SSO and audit log work', '{}', '', NULL, 'system', 'system', '{}', '2025-03-12T15:50:00Z', '2025-03-12T15:50:00Z', NULL),
  ('act-retro-1', 'ws-demo', 'ses-retro', 'note', 'doc-retro-note', 1, 'hum-grace', 'open',
   'Quarantine the flaky end-to-end tests', '{}', '2025-04-04', NULL, 'user-ada', 'user-ada', '{}', '2025-03-28T14:00:00Z', '2025-03-28T14:00:00Z', NULL),
  ('act-cancelled-1', 'ws-demo', 'ses-cancelled', 'note', '', 1, 'hum-ada', 'open',
   'Book the venue', '{}', '', NULL, 'user-ada', 'user-ada', '{}', '2025-03-14T10:00:00Z', '2025-03-14T10:00:00Z', NULL);

-- Transcripts --------------------------------------------------------------------
-- Each transcript's words_json is built from its utterances below: one word
-- object per word, {"text", "speaker", "start_ms", "end_ms"}, the utterance's
-- time spread evenly over its words.

CREATE TEMP TABLE utterance (transcript_id TEXT, seq INTEGER, speaker TEXT, start_ms INTEGER,
                             end_ms INTEGER, words TEXT);
INSERT INTO utterance VALUES
  ('tr-weekly-0324', 1, 'Ada Lovelace', 0, 4200, 'Good morning everyone, let''s go through launch readiness.'),
  ('tr-weekly-0324', 2, 'Alan Turing', 4600, 9800, 'The docs are nearly done. I need two more days for the API reference.'),
  ('tr-weekly-0324', 3, 'Grace Hopper', 10200, 15400, 'Status page is set up, we just need to point the domain at it.'),
  ('tr-weekly-0324', 4, 'Ada Lovelace', 15800, 20000, 'Great. Then we launch on the seventh of April.'),
  ('tr-kickoff', 1, 'Ada Lovelace', 0, 5000, 'Welcome to the Lighthouse kick-off. Our goal is a read-only view of every meeting.'),
  ('tr-kickoff', 2, 'Grace Hopper', 5400, 9000, 'I will write the technical design by the end of the month.'),
  ('tr-kickoff', 3, 'Linus (contractor)', 9300, 12000, 'I can help with the importer.'),
  ('tr-customer', 1, 'Katherine Johnson', 0, 6000, 'We like the product, but we need single sign-on and an audit log.'),
  ('tr-customer', 2, 'Ada Lovelace', 6500, 10000, 'Understood. I will send our security whitepaper today.'),
  -- A second recording of the same call, after a reconnect.
  ('tr-customer-2', 1, 'Katherine Johnson', 0, 3500, 'Sorry, we dropped. Four hundred seats is the plan.'),
  ('tr-customer-2', 2, 'Ada Lovelace', 3800, 6000, 'Noted, thank you Katherine.'),
  ('tr-retro', 1, 'Grace Hopper', 0, 4000, 'The importer shipped on time, nice work.'),
  ('tr-retro', 2, 'Alan Turing', 4300, 8000, 'The end-to-end tests were flaky again this sprint.'),
  ('tr-cancelled', 1, 'Ada Lovelace', 0, 2000, 'Let''s pick a venue.');

-- Splits each utterance at single spaces into (position, word).
CREATE TEMP VIEW word AS
WITH RECURSIVE split (transcript_id, seq, speaker, start_ms, end_ms, n, word, rest) AS (
  SELECT transcript_id, seq, speaker, start_ms, end_ms, 0, NULL, words || ' ' FROM utterance
  UNION ALL
  SELECT transcript_id, seq, speaker, start_ms, end_ms, n + 1,
         substr(rest, 1, instr(rest, ' ') - 1), substr(rest, instr(rest, ' ') + 1)
  FROM split WHERE rest <> ''
)
SELECT s.transcript_id, s.seq, s.speaker, s.n,
       s.start_ms + (s.end_ms - s.start_ms) * (s.n - 1) / c.words AS start_ms,
       s.start_ms + (s.end_ms - s.start_ms) * s.n / c.words AS end_ms,
       s.word
FROM split AS s
JOIN (SELECT transcript_id, seq, max(n) AS words FROM split GROUP BY transcript_id, seq) AS c
  ON c.transcript_id = s.transcript_id AND c.seq = s.seq
WHERE s.n > 0;

CREATE TEMP TABLE words_json AS
SELECT transcript_id,
       json_group_array(json_object('text', word, 'speaker', speaker, 'start_ms', start_ms,
                                    'end_ms', end_ms)) AS words
FROM (SELECT * FROM word ORDER BY transcript_id, seq, n)
GROUP BY transcript_id;

INSERT INTO transcripts (id, workspace_id, owner_user_id, session_id, source, provider, model, language,
                         started_at_ms, ended_at_ms, audio_attachment_id, memo, words_json, speaker_hints_json,
                         metadata_json, created_at, updated_at, deleted_at)
SELECT t.id, 'ws-demo', 'user-ada', t.session_id, t.source, 'local', 'whisper-small', 'en',
       t.started_at_ms, t.ended_at_ms, t.audio, t.memo, w.words, t.hints, '{}', t.created_at, t.created_at, t.deleted_at
FROM (
  SELECT 'tr-weekly-0324' AS id, 'ses-weekly-0324' AS session_id, 'system_audio' AS source,
         1742806800000 AS started_at_ms, 1742809800000 AS ended_at_ms, 'att-0324' AS audio, '' AS memo,
         '[{"speaker":"Ada Lovelace","human_id":"hum-ada"},{"speaker":"Grace Hopper","human_id":"hum-grace"}]' AS hints,
         '2025-03-24T09:00:00Z' AS created_at, NULL AS deleted_at
  UNION ALL SELECT 'tr-kickoff', 'ses-kickoff', 'microphone', 1739800800000, 1739804400000, '', 'Recorded in the big room',
         '[]', '2025-02-17T14:00:00Z', NULL
  UNION ALL SELECT 'tr-customer', 'ses-customer', 'system_audio', 1741791600000, 1741792800000, '', '',
         '[{"speaker":"Katherine Johnson","human_id":"hum-katherine"}]', '2025-03-12T15:00:00Z', NULL
  UNION ALL SELECT 'tr-customer-2', 'ses-customer', 'system_audio', 1741793000000, NULL, '', 'Reconnected',
         '[]', '2025-03-12T15:23:00Z', NULL
  UNION ALL SELECT 'tr-retro', 'ses-retro', 'microphone', 1743166800000, 1743170400000, '', '',
         '[]', '2025-03-28T13:00:00Z', NULL
  -- Deleted transcript of a live meeting: never returned.
  UNION ALL SELECT 'tr-retro-old', 'ses-retro', 'microphone', 1743166000000, 1743166500000, '', 'test recording',
         '[]', '2025-03-28T12:50:00Z', '2025-03-28T12:55:00Z'
  UNION ALL SELECT 'tr-cancelled', 'ses-cancelled', 'microphone', 1741946400000, 1741946500000, '', '',
         '[]', '2025-03-14T10:00:00Z', NULL
) AS t
LEFT JOIN words_json AS w ON w.transcript_id = t.id;

UPDATE transcripts SET words_json = '[]' WHERE words_json IS NULL;

DROP TABLE words_json;
DROP VIEW word;
DROP TABLE utterance;

COMMIT;

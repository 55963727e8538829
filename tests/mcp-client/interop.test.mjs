// ovrin mcp driven by the official MCP TypeScript SDK client over stdio, on a
// fixture database built with the sqlite3 shell.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';

const here = path.dirname(fileURLToPath(import.meta.url));
const bin = process.env.OVRIN_BIN;

let dir;
let client;
let transport;
let stderrText = '';

before(async () => {
  assert.ok(bin, 'OVRIN_BIN names the ovrin binary');
  dir = mkdtempSync(path.join(tmpdir(), 'ovrin-mcp-client-'));
  const db = path.join(dir, 'app.db');
  const sql =
    readFileSync(path.join(here, '..', 'fixtures', 'schema.sql'), 'utf8') +
    readFileSync(path.join(here, 'fixture-rows.sql'), 'utf8');
  execFileSync('sqlite3', [db], { input: sql });
  transport = new StdioClientTransport({
    command: bin,
    args: ['mcp', '--db-path', db],
    env: { HOME: dir },
    stderr: 'pipe',
  });
  transport.stderr.on('data', (chunk) => {
    stderrText += chunk;
  });
  client = new Client({ name: 'ovrin-interop', version: '1.0.0' });
  await client.connect(transport);
});

after(async () => {
  await client?.close();
  if (dir) {
    rmSync(dir, { recursive: true, force: true });
  }
  assert.equal(stderrText, '', 'the server writes nothing on standard error');
});

// The JSON-RPC error code and message a failing call was answered with.
async function rpcError(promise) {
  try {
    await promise;
  } catch (error) {
    return { code: error.code, message: error.message.replace(/^MCP error -?\d+: /, '') };
  }
  assert.fail('the call was expected to fail');
}

function structured(result) {
  assert.equal(result.isError, false);
  assert.equal(result.content.length, 1);
  assert.equal(result.content[0].type, 'text');
  assert.deepEqual(JSON.parse(result.content[0].text), result.structuredContent);
  return result.structuredContent;
}

test('the handshake describes the server', () => {
  assert.deepEqual(client.getServerVersion(), { name: 'ovrin', version: '0.1.0' });
  assert.deepEqual(client.getServerCapabilities(), { resources: {}, tools: {} });
  assert.match(client.getInstructions(), /^Read-only, local access to Ovrin meeting data\./);
});

test('tools/list gives the four read-only tools in name order', async () => {
  const { tools, nextCursor } = await client.listTools();
  assert.equal(nextCursor, undefined);
  assert.deepEqual(
    tools.map((t) => t.name),
    ['get_meeting', 'get_meeting_transcript', 'get_recurring_meeting_history', 'list_meetings'],
  );
  for (const tool of tools) {
    assert.deepEqual(tool.annotations, {
      readOnlyHint: true,
      destructiveHint: false,
      idempotentHint: true,
      openWorldHint: false,
    });
    assert.equal(tool.inputSchema.type, 'object');
    assert.equal(tool.inputSchema.$schema, 'https://json-schema.org/draft/2020-12/schema');
  }
  assert.equal(tools[0].inputSchema.title, 'GetMeetingInput');
  assert.deepEqual(tools[0].inputSchema.required, ['meeting_id']);
});

test('the four tools answer with structured results', async () => {
  const page = structured(await client.callTool({ name: 'list_meetings', arguments: {} }));
  assert.equal(page.meetings.length, 20);
  assert.deepEqual(page.pagination, { offset: 0, limit: 20, returned: 20, total: null, next_offset: 20 });
  assert.equal(page.meetings[0].id, 'full');

  const searched = structured(
    await client.callTool({ name: 'list_meetings', arguments: { query: 'WEEKLY', limit: 1000 } }),
  );
  assert.deepEqual(searched.meetings.map((m) => m.id), ['series-1']);
  assert.equal(searched.pagination.limit, 200);

  const meeting = structured(
    await client.callTool({ name: 'get_meeting', arguments: { meeting_id: 'full', extra: 1 } }),
  );
  assert.equal(meeting.title, 'Planning review');
  assert.equal(meeting.note.markdown, 'Ship the **beta**.');
  assert.deepEqual(meeting.participants.map((p) => p.display_name), ['Ada Lovelace']);
  assert.deepEqual(meeting.action_items.map((a) => a.text), ['Write the release notes']);

  const automatic = structured(
    await client.callTool({ name: 'get_meeting', arguments: { meeting_id: 'series-3' } }),
  );
  assert.equal(automatic.title, '');
  assert.equal(automatic.title_is_default, true);

  const transcript = structured(
    await client.callTool({
      name: 'get_meeting_transcript',
      arguments: { meeting_id: 'full', limit: 2 },
    }),
  );
  assert.equal(transcript.text, 'Good morning');
  assert.deepEqual(transcript.words.map((w) => w.transcript_id), ['t1', 't1']);
  assert.deepEqual(transcript.pagination, { offset: 0, limit: 2, returned: 2, total: 3, next_offset: 2 });

  const history = structured(
    await client.callTool({
      name: 'get_recurring_meeting_history',
      arguments: { meeting_id: 'series-1' },
    }),
  );
  assert.deepEqual(history.meetings.map((m) => [m.id, m.title]), [
    ['series-3', ''],
    ['series-2', ''],
    ['series-1', 'Weekly sync'],
  ]);
});

test('resource templates and the resource list page by page', async () => {
  const { resourceTemplates } = await client.listResourceTemplates();
  assert.deepEqual(resourceTemplates.map((t) => t.uriTemplate), [
    'ovrin://meetings/{meeting_id}',
    'ovrin://meetings/{meeting_id}/transcript{?offset,limit}',
    'ovrin://series/{series_id}',
  ]);

  const pages = [];
  let cursor;
  do {
    const page = await client.listResources(cursor === undefined ? {} : { cursor });
    pages.push(page.resources);
    cursor = page.nextCursor;
  } while (cursor !== undefined && pages.length < 10);
  assert.deepEqual(pages.map((p) => p.length), [20, 20, 9]);
  const all = pages.flat();
  assert.equal(new Set(all.map((r) => r.uri)).size, 49);
  const byUri = Object.fromEntries(all.map((r) => [r.uri, r]));
  assert.deepEqual(byUri['ovrin://meetings/full'], {
    uri: 'ovrin://meetings/full',
    name: 'Planning review',
    description: 'Ovrin meeting context',
    mimeType: 'text/markdown',
  });
  assert.equal(byUri['ovrin://meetings/series-2'].name, 'Untitled meeting');
  assert.equal(byUri['ovrin://meetings/series-3'].name, 'Untitled meeting');
});

test('each resource kind reads as one text item', async () => {
  const meeting = await client.readResource({ uri: 'ovrin://meetings/full' });
  assert.equal(meeting.contents.length, 1);
  assert.equal(meeting.contents[0].uri, 'ovrin://meetings/full');
  assert.equal(meeting.contents[0].mimeType, 'text/markdown');
  assert.match(meeting.contents[0].text, /^# Planning review\n/);

  const transcript = await client.readResource({ uri: 'ovrin://meetings/full/transcript?offset=1' });
  assert.deepEqual(transcript.contents, [
    {
      uri: 'ovrin://meetings/full/transcript?offset=1',
      mimeType: 'text/plain',
      text: 'morning everyone',
    },
  ]);

  const series = await client.readResource({ uri: 'OVRIN://series//weekly/' });
  assert.deepEqual(series.contents, [
    {
      uri: 'OVRIN://series//weekly/',
      mimeType: 'text/markdown',
      text:
        '- 2024-03-15T09:00:00Z \u2014 [Untitled](ovrin://meetings/series-3)\n' +
        '- 2024-03-08T09:00:00Z \u2014 [Untitled](ovrin://meetings/series-2)\n' +
        '- 2024-03-01T09:00:00Z \u2014 [Weekly sync](ovrin://meetings/series-1)',
    },
  ]);
});

test('failures arrive as JSON-RPC errors', async () => {
  const cases = [
    [() => client.callTool({ name: 'no_such_tool', arguments: {} }), -32602, 'tool not found'],
    [
      () => client.callTool({ name: 'get_meeting', arguments: {} }),
      -32602,
      'failed to deserialize parameters: missing field `meeting_id`',
    ],
    [
      () => client.callTool({ name: 'get_meeting', arguments: { meeting_id: 'nope' } }),
      -32602,
      "meeting 'nope' not found",
    ],
    [
      () => client.callTool({ name: 'list_meetings', arguments: { limit: -1 } }),
      -32602,
      'failed to deserialize parameters: invalid value: integer `-1`, expected u32',
    ],
    [() => client.listResources({ cursor: '-1' }), -32602, 'resource cursor must be an integer'],
    [() => client.readResource({ uri: 'not a uri' }), -32602, 'invalid Ovrin resource URI'],
    [() => client.readResource({ uri: 'https://meetings/full' }), -32602, 'resource URI must use the ovrin scheme'],
    [() => client.readResource({ uri: 'ovrin:/meetings/full' }), -32602, 'resource URI is missing a type'],
    [() => client.readResource({ uri: 'ovrin://meetings/full/notes' }), -32602, 'unsupported Ovrin resource URI'],
    [
      () => client.readResource({ uri: 'ovrin://meetings/full/transcript?limit=x' }),
      -32602,
      'transcript limit must be an integer',
    ],
    [
      () => client.readResource({ uri: 'ovrin://meetings/full/transcript?offset=-2' }),
      -32602,
      'transcript offset must be an integer',
    ],
    [() => client.readResource({ uri: 'ovrin://meetings/gone' }), -32602, "meeting 'gone' not found"],
    [() => client.getPrompt({ name: 'p' }), -32601, 'prompts/get'],
    [() => client.setLoggingLevel('info'), -32601, 'logging/setLevel'],
  ];
  for (const [send, code, message] of cases) {
    assert.deepEqual(await rpcError(send()), { code, message });
  }
  assert.deepEqual(await client.listPrompts(), { prompts: [] });
});

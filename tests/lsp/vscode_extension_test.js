// The VS Code extension's start under stand-ins for the editor's API and the
// language client module: which program it starts, for which documents,
// and which settings it hands to the server.
//   node vscode_extension_test.js EXTENSION-FOLDER
'use strict';
const assert = require('assert');
const Module = require('module');
const path = require('path');

const folder = path.resolve(process.argv[2]);
let settings = {};
const started = [];

const fakes = {
  vscode: {
    workspace: {
      getConfiguration: (section) => {
        assert.strictEqual(section, 'tarvik');
        return { get: (key, fallback) => (key in settings ? settings[key] : fallback) };
      },
      createFileSystemWatcher: (glob) => ({ glob }),
    },
  },
  'vscode-languageclient/node': {
    TransportKind: { stdio: 0 },
    LanguageClient: class {
      constructor(id, name, server, client) {
        Object.assign(this, { id, name, server, client, running: false });
        started.push(this);
      }
      start() { this.running = true; return Promise.resolve(); }
      stop() { this.running = false; return Promise.resolve(); }
    },
  },
};
const load = Module._load;
Module._load = function (request, parent, isMain) {
  return request in fakes ? fakes[request] : load.call(this, request, parent, isMain);
};

function activate(values) {
  settings = values;
  delete require.cache[require.resolve(folder)];
  const extension = require(folder);
  const subscriptions = [];
  extension.activate({ subscriptions });
  const client = started[started.length - 1];
  assert.deepStrictEqual(subscriptions, [client]);
  return { extension, client };
}

// Defaults: tarvik-lsp from PATH, no variant or columns of its own.
let { extension, client } = activate({});
assert.strictEqual(client.server.run.command, 'tarvik-lsp');
assert.deepStrictEqual(client.server.debug, client.server.run);
assert.deepStrictEqual(client.client.documentSelector, [{ language: 'picoblaze' }]);
assert.deepStrictEqual(client.client.initializationOptions, { includeFolders: [] });
assert.strictEqual(client.client.synchronize.configurationSection, 'tarvik');
assert.strictEqual(client.client.synchronize.fileEvents.glob, '**/{*.psm,.tarvik}');
assert.ok(client.running);
extension.deactivate();
assert.ok(!client.running);

// Every setting handed on; columns only as three numbers.
({ client } = activate({ serverPath: '/opt/tarvik/bin/tarvik-lsp', variant: 'CR', includeFolders: ['lib'], columns: [8, 16, 32] }));
assert.strictEqual(client.server.run.command, '/opt/tarvik/bin/tarvik-lsp');
assert.deepStrictEqual(client.client.initializationOptions, { includeFolders: ['lib'], variant: 'CR', columns: [8, 16, 32] });
({ client } = activate({ variant: null, columns: [8, 16] }));
assert.deepStrictEqual(client.client.initializationOptions, { includeFolders: [] });

// The language the client serves is the one the extension declares.
const manifest = require(path.join(folder, 'package.json'));
assert.strictEqual(manifest.contributes.languages[0].id, client.client.documentSelector[0].language);
assert.strictEqual(manifest.main, './extension.js');
console.log('vscode extension: started as configured');

// Starts tarvik-lsp for PicoBlaze sources and hands it the extension's
// settings: at start as initializationOptions, later as configuration changes.
'use strict';
const vscode = require('vscode');
const { LanguageClient, TransportKind } = require('vscode-languageclient/node');

let client;

function settings() {
  const c = vscode.workspace.getConfiguration('tarvik');
  const options = { includeFolders: c.get('includeFolders', []) };
  const variant = c.get('variant');
  if (variant) options.variant = variant;
  const columns = c.get('columns');
  if (Array.isArray(columns) && columns.length === 3) options.columns = columns;
  return options;
}

function activate(context) {
  const command = vscode.workspace.getConfiguration('tarvik').get('serverPath', 'tarvik-lsp');
  const server = { command, transport: TransportKind.stdio };
  client = new LanguageClient('tarvik', 'Tarvik PicoBlaze', { run: server, debug: server }, {
    documentSelector: [{ language: 'picoblaze' }],
    initializationOptions: settings(),
    synchronize: {
      configurationSection: 'tarvik',
      fileEvents: vscode.workspace.createFileSystemWatcher('**/{*.psm,.tarvik}'),
    },
  });
  context.subscriptions.push(client);
  return client.start();
}

function deactivate() {
  return client ? client.stop() : undefined;
}

module.exports = { activate, deactivate };

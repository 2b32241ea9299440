-- Neovim's own LSP client attached to tarvik-lsp on one source file: prints
-- each diagnostic it receives as "LINE:COLUMN:CODE:MESSAGE" (0-based, as
-- Neovim keeps them) and quits, with status 1 when none came in time.
-- Run by nvim_test.sh, which sets TARVIK_LSP and TARVIK_SOURCE.
local server = os.getenv('TARVIK_LSP')
local file = os.getenv('TARVIK_SOURCE')

vim.cmd('edit ' .. vim.fn.fnameescape(file))
local buffer = vim.api.nvim_get_current_buf()
local client = vim.lsp.start_client({
  name = 'tarvik',
  cmd = { server },
  root_dir = vim.fn.fnamemodify(file, ':h'),
})
if not client then
  io.stderr:write('nvim: the client did not start\n')
  vim.cmd('cquit 1')
end
vim.lsp.buf_attach_client(buffer, client)

local got = vim.wait(10000, function() return #vim.diagnostic.get(buffer) > 0 end, 20)
if not got then
  io.stderr:write('nvim: no diagnostics within 10 s\n')
  vim.cmd('cquit 1')
end
for _, d in ipairs(vim.diagnostic.get(buffer)) do
  io.stdout:write(string.format('%d:%d:%s:%s\n', d.lnum, d.col, tostring(d.code), d.message))
end

-- Shut the server down as the client does on leaving, and wait for it.
vim.lsp.stop_client(client)
vim.wait(5000, function() return vim.lsp.get_client_by_id(client) == nil end, 20)
vim.cmd('qall!')

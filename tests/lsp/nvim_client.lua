-- Run by nvim_test.sh after editors/neovim/tarvik.lua: opens the source
-- named by TARVIK_SOURCE, which attaches it to tarvik-lsp, and prints each
-- diagnostic Neovim's client receives as "LINE:COLUMN:CODE:MESSAGE" (0-based,
-- as Neovim keeps them). Quits with status 1 when none came in time.
vim.cmd('edit ' .. vim.fn.fnameescape(os.getenv('TARVIK_SOURCE')))
local buffer = vim.api.nvim_get_current_buf()
if vim.bo[buffer].filetype ~= 'picoblaze' then
  io.stderr:write('nvim: the filetype is "' .. vim.bo[buffer].filetype .. '"\n')
  vim.cmd('cquit 1')
end

local got = vim.wait(10000, function() return #vim.diagnostic.get(buffer) > 0 end, 20)
if not got then
  io.stderr:write('nvim: no diagnostics within 10 s\n')
  vim.cmd('cquit 1')
end
for _, d in ipairs(vim.diagnostic.get(buffer)) do
  io.stdout:write(string.format('%d:%d:%s:%s\n', d.lnum, d.col, tostring(d.code), d.message))
end

-- Shut the server down as the client does on leaving, and wait for it.
local ids = {}
for id, _ in pairs(vim.lsp.buf_get_clients(buffer)) do table.insert(ids, id) end
vim.lsp.stop_client(ids)
vim.wait(5000, function()
  for _, id in ipairs(ids) do
    if vim.lsp.get_client_by_id(id) then return false end
  end
  return true
end, 20)
vim.cmd('qall!')

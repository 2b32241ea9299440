-- tarvik-lsp for Neovim's built-in client (0.7 and later): .psm files get
-- the filetype "picoblaze", and each such buffer is attached to the server,
-- one server per folder. Put this file in ~/.config/nvim/plugin/ or call
-- it from init.lua with dofile().
vim.api.nvim_create_autocmd({ 'BufRead', 'BufNewFile' }, {
  pattern = '*.psm',
  callback = function(args) vim.bo[args.buf].filetype = 'picoblaze' end,
})

local clients = {}  -- folder -> client id

vim.api.nvim_create_autocmd('FileType', {
  pattern = 'picoblaze',
  callback = function(args)
    vim.bo[args.buf].commentstring = '; %s'
    local folder = vim.fn.fnamemodify(vim.api.nvim_buf_get_name(args.buf), ':p:h')
    local id = clients[folder]
    if not id or not vim.lsp.get_client_by_id(id) then
      id = vim.lsp.start_client({
        name = 'tarvik',
        cmd = { 'tarvik-lsp' },
        root_dir = folder,
        -- The variant of sources without a '; variant:' line, INCL folders,
        -- the formatter's columns (else those of the IDE's settings file):
        -- init_options = { variant = '6', includeFolders = { 'lib' }, columns = { 20, 30, 50 } },
      })
      clients[folder] = id
    end
    if id then vim.lsp.buf_attach_client(args.buf, id) end
  end,
})

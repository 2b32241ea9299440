;;; tarvik-lsp.el --- PicoBlaze sources with tarvik-lsp through eglot  -*- lexical-binding: t; -*-

;; A major mode for .psm files built on asm-mode (whose comments start with
;; ";" as ours do), attached to tarvik-lsp by eglot (Emacs 29 has eglot
;; built in; earlier ones install it from ELPA). Load it from init.el:
;;   (load "/path/to/tarvik-lsp.el")

;;; Code:

(require 'asm-mode)

(define-derived-mode picoblaze-mode asm-mode "PicoBlaze"
  "Major mode for PicoBlaze assembly sources."
  (setq-local comment-start "; "))

(add-to-list 'auto-mode-alist '("\\.psm\\'" . picoblaze-mode))

(with-eval-after-load 'eglot
  (add-to-list 'eglot-server-programs
               ;; The variant of sources without a "; variant:" line, INCL
               ;; folders and the formatter's columns may go here, as in
               ;;   ("tarvik-lsp" :initializationOptions (:variant "6" :columns [20 30 50]))
               '(picoblaze-mode . ("tarvik-lsp"))))

(add-hook 'picoblaze-mode-hook #'eglot-ensure)

(provide 'tarvik-lsp)
;;; tarvik-lsp.el ends here

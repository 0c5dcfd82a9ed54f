#pragma once
// Attachment of the program's context menus.

// Settles the pending context-menu attachments of the context-menu factory
// (each pending id is looked up and made the active menu) and marks every
// slot as done. Nothing happens while the factory does not exist.
void menu_attach_all();

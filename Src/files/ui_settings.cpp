#include "files/ui_settings.h"

UINT32 key_modifiers = 0;
bool verbose_dialog = false;
bool edit = false;
bool Draw_Focus = false;
bool typing = false;
o_str typed_text;

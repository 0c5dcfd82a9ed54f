// The GL layer's settings (gol/core/gol_settings.h), each at the start value of its
// row in gol/core/gol_settings_rows.h. View thread only.
#include "gol/core/gol_settings.h"

namespace GOL {

#define GOL_GROUP_ROW(title, count, type)
#define GOL_SETTING(ctype, name, initial, type, def, row_initial, min, max, options) ctype name{initial};
#define GOL_SHOWN(name, type, def, row_initial, min, max, options, storage)
#define GOL_PLAIN(ctype, name, initial) ctype name{initial};
#include "gol/core/gol_settings_rows.h"

}  // namespace GOL

// The speech module class without code of its own yet (sound_modules.h):
// its factory and construction; the speech binder; the list of the folder's
// classes. View thread only.
#include "bdd/sound/sound_modules.h"

#include <iterator>

#include "bdd/bdd_catalogue.h"

using bdd_catalogue::name_rows;
using bdd_catalogue::NAME_ROW_NB;

#define NAME_ROW_BIND(cls)   \
    void cls::param_bind()   \
    {                        \
        attach_name_param(); \
    }

BDD_CATALOGUE_FACTORY(c_bdd_whisper, c_bdd, "bdd_whisper", "AI Speech to Text", "bdd_whisper", "sub_menu=\"AI\";")
c_bdd_whisper::c_bdd_whisper(c_factory_base* factory) : c_bdd(factory)
{
    param_init_with(name_rows, NAME_ROW_NB);
}
c_bdd_whisper::~c_bdd_whisper() = default;
NAME_ROW_BIND(c_bdd_whisper)

bool c_dll_whisper::resolve(bool load)
{
    return resolve_entries(load, name, nullptr, nullptr, 0);
}

c_dll_whisper dll_whisper;

c_factory_base* const* sound_module_factories(INT32* count)
{
    static c_factory_base* const list[] = {
        c_bdd_whisper::get_factory(),
        c_bdd_snd_synth_spectrum::get_factory(),
        c_bdd_snd_wave::get_factory(),
        c_bdd_sound::get_factory(),
    };
    if (count)
        *count = static_cast<INT32>(std::size(list));
    return list;
}

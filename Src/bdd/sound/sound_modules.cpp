// The sound and speech module classes without code of their own yet
// (sound_modules.h): factories, construction and destruction; the speech
// binder; the list of the folder's classes. View thread only.
#include "bdd/sound/sound_modules.h"

#include <iterator>

#include "base/mem.h"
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

BDD_CATALOGUE_FACTORY(c_bdd_sound, c_bdd_multiple, "bdd_sound", "sound visualization", "bddsound",
                      "sub_menu=\"Sound\";")
c_bdd_sound::c_bdd_sound(c_factory_base* factory) : c_bdd_multiple(factory)
{
    param_init_with(name_rows, NAME_ROW_NB);
}
c_bdd_sound::~c_bdd_sound()
{
    for (FLOAT32*& band : bands) {
        if (band)
            mem::free(band, "c_bdd_sound::dealloc_band");
        band = nullptr;
    }
    band_nb = 0;
    if (data)
        mem::free(data, "c_bdd_sound::dealloc_data");
    data = nullptr;
    data_nb = 0;
}
NAME_ROW_BIND(c_bdd_sound)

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

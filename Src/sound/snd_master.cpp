// The sound master: its factory and rows, the choice of the driver, the
// shared input, the players, its per-frame step and the files of its
// analysis objects and drivers. View thread only.
#include "sound/snd_master.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "base/buffer_stream.h"
#include "base/dll_linker.h"
#include "base/fname_stack.h"
#include "base/o_str.h"
#include "base/print.h"
#include "files/pref/pref.h"
#include "object/factory.h"
#include "object/param.h"
#include "sound/dll_bass.h"
#include "sound/dll_fftw3.h"
#include "sound/snd_input.h"
#include "sound/sound.h"
#include "sound/sound_input.h"
#include "sound/sound_log.h"
#include "sound/sound_player.h"

namespace snd {

c_snd_master* c_snd_master::instance = nullptr;

namespace {

const char* const lib_names[4] = {"No", "DirectSound", "Bass", "Bass Asio"};
// The largest finite float, so the volume row below has no practical upper limit.
constexpr FLOAT32 BIG = 3.4028234663852886e38f;
constexpr INT32 INT_R = param_type::Int32 | PARAM_TYPE_LOCKED;
constexpr INT32 LINK = param_type::None | PARAM_TYPE_NOT_SAVED;

// Row order is a contract: param_bind pairs these rows with member addresses by position, and the
// last three receive the driver objects in param_attach.
const c_param_def snd_master_params[c_snd_master::PARAM_NB] = {
    {param_type::Bool, "active", 1, 0, 0, 1},
    {param_type::Symbolic, "lib_asked", 1, 0, 0, 3, nullptr, lib_names},
    {param_type::Symbolic | PARAM_TYPE_LOCKED, "lib_used", 1, 0, 0, 3, nullptr, lib_names},
    {param_type::Bool, "enum_trig", 1, 0, 0, 1},
    {param_type::Fp32, "volume", 0, 1, 0, BIG},
    {param_type::Fp32, "pan", 0.5f, 0, -1, 1},
    {INT_R, "blk_in", 0, 0, -2147483648.0f, 2147483520.0f},
    {INT_R, "blk_out", 0, 0, -2147483648.0f, 2147483520.0f},
    {LINK, "direct_sound->", 0, 0, 0, 0},
    {LINK, "bass->", 0, 0, 0, 0},
    {LINK, "bass_asio->", 0, 0, 0, 0},
};
// Index of "direct_sound->": eight value rows (0 to 7) precede it, so the links are rows 8, 9 and
// 10. A row added before them must move this number.
constexpr INT32 FIRST_LINK_ROW = 8;

}  // namespace

c_factory_base* c_snd_master::get_factory()
{
    static c_factory<c_snd_master> factory("snd_master", c_obj_ui::get_factory(), "Sound Master", "snd_master",
                                           nullptr);
    return &factory;
}

c_snd_master::c_snd_master() : c_obj_ui(get_factory())
{
    // Only the first master takes the global slot. A later one leaves it alone, and the destructor
    // clears it only when it still points to the object being destroyed.
    if (instance == nullptr)
        std::atomic_ref<c_snd_master*>(instance).store(this, std::memory_order_release);
    if (pref_links.sound == nullptr)
        pref_links.sound = this;
    if (!dll_fftw3.linked)
        dll_fftw3.link();
    param_init_with(snd_master_params, PARAM_NB);
}

c_snd_master::~c_snd_master()
{
    // No analysis object keeps the input or a driver deleted below.
    for (INT32 k = 0; k < 3; k++)
        if (c_sound* d = kept_driver(k)) {
            // Iterates over a copy, so a change to d->snd_inputs while close() runs cannot
            // invalidate the loop. The links are tested because one may be null.
            const std::vector<c_obj_link<c_snd_input>> list = d->snd_inputs;
            for (c_snd_input* s : list)
                if (s)
                    s->close();
        }
    // Stays null unless the driver in use is still one of the living kept ones; sound itself is
    // not dereferenced to find out.
    c_sound* current = nullptr;
    for (INT32 k = 0; k < 3; k++)
        if (kept_driver(k) == sound)
            current = sound;
    // The input has to go before the drivers, because unlisting it needs current->inputs. The
    // member is cleared first, so nothing reached from disable() finds an input that is about to
    // be deleted. With its driver gone or the input not valid, the pointer is only dropped.
    if (input && current && input->is_valid()) {
        c_sound_input* in = input;
        input = nullptr;
        in->disable();
        current->inputs.remove(in);
        delete in;
    }
    input = nullptr;
    // A driver that was already destroyed comes back as null here, and deleting null does nothing.
    for (INT32 k = 0; k < 3; k++)
        delete kept_driver(k);
    sound_ds = nullptr;
    sound_bass = nullptr;
    sound_bass_asio = nullptr;
    sound = nullptr;
    if (bass_loads > 0)
        dll_bass.unload();
    report_static_lib_idle("BASSASIO");
    if (pref_links.sound == this)
        pref_links.sound = nullptr;
    if (instance == this)
        std::atomic_ref<c_snd_master*>(instance).store(nullptr, std::memory_order_release);
}

c_sound* c_snd_master::kept_driver(INT32 k) const
{
    c_sound* const drivers[3] = {sound_ds, sound_bass, sound_bass_asio};
    if (k < 0 || k > 2 || drivers[k] == nullptr)
        return nullptr;
    // The low bits of the id give the slot in the object table. The slot must still hold this
    // address before d->_id is read, so a destroyed driver is not dereferenced; comparing the full
    // id then rejects a different object that reuses both slot and address.
    const UINT32 id = driver_ids[k];
    c_sound* d = drivers[k];
    return (obj_table_get(id & OBJ_INDEX_MASK) == d && d->_id == id) ? d : nullptr;
}

void c_snd_master::forget_snd_input(const c_snd_input* s)
{
    // Goes through all three kept drivers, not just the one in use, since a driver that was
    // switched away from is still alive and has its own list.
    for (INT32 k = 0; k < 3; k++)
        if (c_sound* d = kept_driver(k))
            d->snd_inputs.erase(std::remove(d->snd_inputs.begin(), d->snd_inputs.end(), s), d->snd_inputs.end());
}

void c_snd_master::param_bind()
{
    if (_params.data == nullptr || _params.nb < PARAM_NB)
        return;
    // Same order as snd_master_params: "blk_in" shows stream_blocks_written and "blk_out" shows
    // stream_blocks_read. The link rows have no value address.
    void* const values[PARAM_NB] = {&_active, &lib_asked,           &lib_used, &enum_trig, &volume, &pan,
                                    &stream_blocks_written, &stream_blocks_read, nullptr, nullptr, nullptr};
    for (INT32 i = 0; i < PARAM_NB; i++)
        _params.get_param(i)->value = values[i];
}

void c_snd_master::param_attach()
{
    if (_params.data == nullptr || _params.nb < PARAM_NB)
        return;
    _params.get_param(FIRST_LINK_ROW)->attach_obj(sound_ds);
    _params.get_param(FIRST_LINK_ROW + 1)->attach_obj(sound_bass);
    _params.get_param(FIRST_LINK_ROW + 2)->attach_obj(sound_bass_asio);
}

c_sound* c_snd_master::get_sound()
{
    // The failure is remembered only while the choice stands. If 2 failed and 1 is then asked for,
    // the mark is cleared, so asking for 2 later loads the library again.
    if (failed_choice >= 0 && lib_asked != failed_choice)
        failed_choice = -1;
    // The usual path on each call. Equal codes are not enough: both start at 0 with no driver,
    // hence the test of sound.
    if (sound && lib_asked == lib_used)
        return sound;
    if (lib_asked < lib_directsound || lib_asked > lib_bass_asio) {
        // "No" (or a choice it doesn't know): the driver in use lets its
        // inputs and players go, once, and none is used until another
        // choice; it stays kept, so choosing it again takes it back.
        if (sound && lib_asked != lib_used) {
            sound->delete_snd_inputs();
            sound->release();
            sound = nullptr;
            std::atomic_ref<INT32>(lib_used).store(lib_asked, std::memory_order_relaxed);
        }
        return sound;
    }
    if (lib_asked == failed_choice)
        return sound;
    if (sound) {
        sound->delete_snd_inputs();
        sound->release();
    }
    c_sound* taken = nullptr;
    switch (lib_asked) {
    case lib_directsound:
        if (sound_ds == nullptr) {
            sound_ds = new c_sound_directsound();
            sound_ds->set_root(this);
            hold(sound_ds);
            // The id is noted along with the pointer, because kept_driver reports the driver as
            // gone unless both match.
            driver_ids[0] = sound_ds->_id;
        }
        taken = sound_ds;
        break;
    case lib_bass: {
        if (!dll_bass.load()) {
            sound_print_error("dll not loaded");
            failed_choice = lib_bass;
            return sound;
        }
        bass_loads++;
        const UINT32 v = dll_bass.BASS_GetVersion();
        // The high word holds major and minor version: 0x02040000 >> 16 is 0x0204 and passes. The
        // two low bytes are only printed, so any 2.4 release is accepted.
        if ((v >> 16) != 0x0204) {
            sound_print_error("version 2.4 was not loaded");
            failed_choice = lib_bass;
            return sound;
        }
        sound_print_info("version 2.4.%d.%d loaded", static_cast<INT32>((v >> 8) & 0xFF), static_cast<INT32>(v & 0xFF));
        if (sound_bass == nullptr) {
            sound_bass = new c_sound_bass();
            sound_bass->set_root(this);
            hold(sound_bass);
            driver_ids[1] = sound_bass->_id;
        }
        taken = sound_bass;
        break;
    }
    default:
        report_static_lib_used("BASSASIO");
        if (sound_bass_asio == nullptr) {
            sound_bass_asio = new c_sound_bass_asio();
            sound_bass_asio->set_root(this);
            hold(sound_bass_asio);
            driver_ids[2] = sound_bass_asio->_id;
        }
        taken = sound_bass_asio;
        break;
    }
    // From here lib_used equals lib_asked, so the next call returns early instead of releasing and
    // activating again. The link rows are refreshed because the driver may have just been created.
    std::atomic_ref<INT32>(lib_used).store(lib_asked, std::memory_order_relaxed);
    sound = taken;
    param_attach();
    sound->activate();
    return sound;
}

c_sound_input* c_snd_master::get_input()
{
    c_sound* d = get_sound();
    if (d == nullptr)
        return nullptr;
    // Made once and then handed to every caller. It is also put in the driver's list, from which
    // the destructor removes it; when creation gives null, the next call tries again.
    if (input == nullptr) {
        input = d->create_input_new();
        if (input)
            d->inputs.push_back(input);
    }
    return input;
}

c_sound_player* c_snd_master::create_player(INT32 device_index)
{
    // Uses the current driver as it is: a pending change of lib_asked is not applied here, only
    // through get_sound.
    if (sound == nullptr)
        return nullptr;
    c_sound_player* p = sound->create_player_new();
    if (p) {
        p->set_device(device_index);
        sound->players.push_back(p);
    }
    return p;
}

bool c_snd_master::release_player(c_sound_player* player)
{
    if (sound == nullptr)
        return false;
    return sound->release_player(player);
}

void c_snd_master::update()
{
    if (!_active)
        return;
    // Has to precede get_sound, which would otherwise skip a choice that failed before.
    if (enum_trig)
        failed_choice = -1;
    c_sound* d = get_sound();
    if (d == nullptr)
        return;
    // A one-shot trigger. With no driver the function has already returned, so the request stays
    // set until there is one to activate.
    if (enum_trig) {
        d->activate();
        enum_trig = 0;
    }
    d->update();
}

INT32 c_snd_master::sub_files(C_PCHAR fname, bool load)
{
    // Applies lib_asked first, so that the files below go to the driver now chosen.
    get_sound();
    // The driver's analysis object is made here when it has none yet, so
    // that its file is read at start too (its first update comes later).
    if (load && sound)
        sound->update_snd_inputs();
    o_str* base = fname_stack_push(fname);
    // Copied, so the names built below do not depend on the stack entry while nested loads and
    // saves run.
    const std::string f = base->c_str();
    if (sound) {
        for (size_t i = 0; i < sound->snd_inputs.size(); i++) {
            c_snd_input* s = sound->snd_inputs[i];
            if (s == nullptr)
                continue;
            // The suffix is the position in the list: index 0 gives "_a", index 2 gives "_c". A
            // null entry is skipped but keeps its letter, so a load finds the right file only if
            // the objects stand in the same order as when saved.
            const std::string name = f + "_" + static_cast<char>('a' + static_cast<INT32>(i));
            if (load)
                c_obj_ui::load_from_file(s, name.c_str());
            else
                c_obj_ui::save_to_file(s, name.c_str(), s->get_file_ext());
        }
    }
    // Covers every living kept driver, including those not in use. They share the base name, and
    // each is saved with its own extension.
    for (INT32 k = 0; k < 3; k++) {
        c_sound* d = kept_driver(k);
        if (d == nullptr)
            continue;
        if (load)
            c_obj_ui::load_from_file(d, f.c_str());
        else
            c_obj_ui::save_to_file(d, f.c_str(), d->get_file_ext());
    }
    fname_stack_pop();
    return 0;
}

INT32 c_snd_master::load_do_after(C_PCHAR fname)
{
    return sub_files(fname, true);
}

INT32 c_snd_master::save_do_after(C_PCHAR fname)
{
    return sub_files(fname, false);
}

}  // namespace snd

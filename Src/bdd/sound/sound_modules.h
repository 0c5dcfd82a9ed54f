#pragma once
// The speech-to-text module class, whose work comes with its own code: what
// a new object holds; until its code lands it keeps its base's draw. Also
// the speech library's binder and the list of every class of this folder
// (the sound visualisation, the spectrum synthesizer and the sound wave have
// their own files), building it registers them.
// View thread only.
#include "base/dll_linker.h"
#include "base/mutex.h"
#include "base/o_str.h"
#include "bdd/bdd_multiple.h"
#include "bdd/sound/bdd_sound.h"
#include "bdd/sound/snd_synth_spectrum.h"
#include "bdd/sound/snd_wave.h"

#define BDD_SOUND_CATALOGUE_MEMBERS(cls)                    \
    explicit cls(c_factory_base* factory = get_factory()); \
    ~cls() override;                                       \
    static c_factory_base* get_factory();                  \
    void param_bind() override;

// "bdd_whisper" ("AI Speech to Text"): its update does nothing.
class c_bdd_whisper : public c_bdd {
public:
    BDD_SOUND_CATALOGUE_MEMBERS(c_bdd_whisper)
    void update() override {}
    // Hands the module the speech heard since the last call; nothing to do
    // until a recogniser is bound.
    virtual void listen() {}
};

// The speech-to-text library binder: it binds no entry point.
class c_dll_whisper : public c_dll_loader {
public:
    explicit c_dll_whisper(C_PCHAR file = "libwhisper.so") : c_dll_loader(file) {}
    // Prints the found (load) or removed line with 0 of 0; true.
    bool resolve(bool load) override;
};
extern c_dll_whisper dll_whisper;

// The factories of every module class of this folder (each built on first
// use), and their count.
c_factory_base* const* sound_module_factories(INT32* count);

// The take operations of c_midi_data (net/midi_store.h): recording
// controller movements into the current take of a bank and playing them
// back on the program clock, and the current bank's take in figures.
// Callers hold the MIDI data lock.
#include "net/midi_store.h"

#include <iterator>

void c_midi_data::takes_free()
{
    for (midi_take* older : takes_older)
        delete older;
    takes_older.clear();
    delete take;
    take = nullptr;
}

void c_midi_data::new_take(bool copy)
{
    midi_take* previous = take;
    if (previous)
        takes_older.push_back(previous);
    take = new midi_take();
    if (copy && previous)
        for (const auto& rec : *previous)
            take->emplace_hint(take->end(), rec.first, rec.second);
    play_cursor = take->begin();
    insert_hint = take->begin();
}

void c_midi_data::record(INT32 channel, INT32 control, FLOAT32 value, INT32 date)
{
    if (!recording)
        return;
    if (take == nullptr) {
        take = new midi_take();
        play_cursor = take->begin();
        insert_hint = take->end();
    }
    const INT32 time = date - record_start;
    // Equal times keep their order of arrival: a record goes after those of
    // its time; in time order that is the end (constant time).
    const midi_take_rec rec{channel, control, value};
    if (take->empty() || std::prev(take->end())->first <= time)
        insert_hint = take->emplace_hint(take->end(), time, rec);
    else
        insert_hint = take->emplace(time, rec);
    const FLOAT32 seconds = static_cast<FLOAT32>(time) * 0.001f;
    if (seconds > duration)
        duration = seconds;
    record_nb++;
}

void c_midi_data::clear_take()
{
    if (take) {
        take->clear();
        play_cursor = take->begin();
        insert_hint = take->end();
    }
    record_nb = 0;
    duration = 0;
    play_time = 0;
    played_nb = 0;
}

bool c_midi_data::next_due(midi_take_rec& out, INT32& out_time)
{
    if (record_nb == 0 || take == nullptr || take->empty()) {
        played_nb = 0;
        end_reached = true;
        playback_started = false;
        return false;
    }
    if (played_nb == static_cast<INT32>(record_nb)) {
        played_nb = 0;
        end_reached = true;
        playback_started = false;
        play_cursor = take->begin();
        return false;
    }
    if (play_cursor == take->end()) {
        played_nb = 0;
        end_reached = true;
        playback_started = false;
        play_cursor = take->begin();
    }
    INT32 t = 0;
    if (!playback_started) {
        play_start = midi_now_ms();
        play_cursor = take->begin();
        playback_started = true;
    } else {
        t = static_cast<INT32>(static_cast<double>(midi_now_ms()) - play_start - pause_offset);
    }
    if (play_cursor->first >= t)
        return false;
    out = play_cursor->second;
    out_time = play_cursor->first;
    play_time = static_cast<FLOAT32>(t) * 0.001f;
    played_nb++;
    if (played_nb == static_cast<INT32>(record_nb)) {
        end_reached = true;
        playback_started = false;
    }
    ++play_cursor;
    return true;
}

INT32 c_midi_data::pause()
{
    pause_time = midi_now_ms();
    return pause_time;
}

void c_midi_data::resume()
{
    pause_offset += midi_now_ms() - pause_time;
}

void c_midi_data::rewind()
{
    if (take)
        play_cursor = take->begin();
    end_reached = false;
    playback_started = false;
    pause_offset = 0;
    played_nb = 0;
}

FLOAT32 midi_bank_sequence_duration()
{
    const c_midi_data* r = midi_bank_record(g_midi.bank_current);
    return r ? r->duration : 0.0f;
}

INT32 midi_bank_sequence_percent()
{
    const c_midi_data* r = midi_bank_record(g_midi.bank_current);
    if (r == nullptr || !(r->duration > 0))
        return 0;
    const FLOAT64 percent = 100.0 * r->play_time / r->duration;
    if (!(percent > 0))
        return 0;
    return percent >= 99 ? 99 : static_cast<INT32>(percent);
}

// c_midi's raw recording and replay: the record and play buffers, the time
// reset, the stop with its "Keep recording ?" question, the replay of due
// records through the decoder, "sequencer.data" and the object's ".data"
// file. record_message runs on the input thread under the MIDI input lock;
// everything else on the view thread (the update holds the same lock).
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "base/box.h"
#include "base/clock.h"
#include "base/mem.h"
#include "base/print.h"
#include "base/spy.h"
#include "files/file.h"
#include "files/vfile.h"
#include "net/midi.h"
#include "net/midi_files.h"
#include "net/midi_store.h"

namespace {

// The save and load of the sequencer share this one fixed name, so a save replaces the file the
// previous one wrote.
constexpr C_PCHAR SEQUENCER_FILE = "sequencer.data";
constexpr C_PCHAR RAW_TAG_FREE = "c_midi::dealloc_play_record_buf";
// Size in bytes of one buffer; the record and play buffers are both this big, which is what lets
// them trade places.
constexpr INT32 RAW_BUFFER_BYTES = MIDI_RAW_BUFFER_NB * static_cast<INT32>(sizeof(midi_raw_record));

// The milliseconds since the program clock's last time reset.
INT32 ms_since_time_reset()
{
    // Truncates toward zero: 1.2345 s gives 1234. Replay compares this number with the record
    // times, so both have to be in milliseconds.
    return static_cast<INT32>(clock_seconds_since_start() * 1000.0);
}

bool ends_in_nil(C_PCHAR name)
{
    // The length test comes first, as name + n - 4 would point before the string for a shorter
    // name. The name must not be null; ".nil" alone counts as a match.
    const size_t n = std::strlen(name);
    return n >= 4 && strcasecmp(name + n - 4, ".nil") == 0;
}

// A file open with the bundle switched off; null when it can't be opened.
FILE* open_plain(C_PCHAR name, C_PCHAR mode)
{
    // The push and the pop must stay paired around the open: a return between them would leave the
    // bundle switched off for later opens.
    c_file::vfile_push_off();
    FILE* file = c_file::fopen_by_name(name, mode);
    c_file::vfile_pop();
    return file;
}

bool too_many_lines(FILE* file)
{
    // Reading consumes what it finds, so this is for use after the last record is read. The "\n"
    // ending the scan formats has already skipped white space, so trailing blank lines don't count
    // as more records.
    char line[64];
    return std::fgets(line, sizeof line, file) != nullptr;
}

}  // namespace

// ---------------------------------------------------------------- record files

INT32 midi_write_records(FILE* file, const midi_raw_record* records, INT32 count)
{
    if (file == nullptr || records == nullptr)
        return 0;
    INT32 written = 0;
    for (INT32 i = 0; i < count; i++) {
        // One line per record, the message in hex padded with spaces to eight places: time 1500
        // and message 0x7f4090 give "1500;", a space, two padding spaces and "7f4090". The count
        // returned covers the lines before the first failed write.
        if (std::fprintf(file, "%d; %8x\n", records[i].time, records[i].message) < 0)
            break;
        written++;
    }
    return written;
}

INT32 midi_read_records(FILE* file, midi_raw_record* records, INT32 room)
{
    if (file == nullptr || records == nullptr)
        return 0;
    INT32 read = 0;
    INT32 time = 0;
    UINT32 message = 0;
    // The room is tested before the scan, so a full buffer doesn't swallow a further line. The
    // first line that doesn't yield both numbers ends the reading, and the records before it are
    // kept.
    while (read < room && std::fscanf(file, "%d; %8x\n", &time, &message) == 2) {
        records[read].time = time;
        records[read].message = message;
        read++;
    }
    if (read == room && too_many_lines(file))
        ::print_error("%s() the file holds more than %d records: the rest is not read", "midi_read_records", room);
    return read;
}

INT32 midi_write_dated_records(FILE* file, const midi_raw_record* records, INT32 count)
{
    if (file == nullptr || records == nullptr)
        return 0;
    INT32 written = 0;
    for (INT32 i = 0; i < count; i++) {
        if (std::fprintf(file, "%s %d %s %8x\n", "Date", records[i].time, "Hex", records[i].message) < 0)
            break;
        written++;
    }
    return written;
}

INT32 midi_read_dated_records(FILE* file, midi_raw_record* records, INT32 room)
{
    if (file == nullptr || records == nullptr)
        return 0;
    char format[64];
    // The doubled percent signs survive this snprintf as single ones, leaving "Date %d Hex %8x"
    // for fscanf. The two words must match those midi_write_dated_records puts in the file.
    std::snprintf(format, sizeof format, "%s %%d %s %%8x\n", "Date", "Hex");
    INT32 read = 0;
    INT32 time = 0;
    UINT32 message = 0;
    while (read < room && std::fscanf(file, format, &time, &message) == 2) {
        records[read].time = time;
        records[read].message = message;
        read++;
    }
    if (read == room && too_many_lines(file))
        ::print_error("%s() the file holds more than %d records: the rest is not read", "midi_read_dated_records",
                      room);
    return read;
}

// ---------------------------------------------------------------- buffers

void c_midi::alloc_buffers()
{
    // play_buf stands for both buffers: they exist together or not at all, because a failure of
    // either allocation frees the other. That makes the call cheap enough for each recorded
    // message.
    if (play_buf != nullptr)
        return;
    record_buf = static_cast<midi_raw_record*>(mem::malloc(RAW_BUFFER_BYTES, "MALLOC"));
    play_buf = static_cast<midi_raw_record*>(mem::malloc(RAW_BUFFER_BYTES, "MALLOC"));
    if (record_buf == nullptr || play_buf == nullptr)
        free_buffers();
}

void c_midi::free_buffers()
{
    if (record_buf)
        mem::free(record_buf, RAW_TAG_FREE);
    if (play_buf)
        mem::free(play_buf, RAW_TAG_FREE);
    // Clearing the pointers makes a second call harmless and lets alloc_buffers start afresh. The
    // record counts are not touched.
    record_buf = nullptr;
    play_buf = nullptr;
}

void c_midi::swap_buffers()
{
    // Only the pointers trade places, no record is copied. The counts stay behind, so stop_record
    // sets play_nb itself.
    midi_raw_record* t = record_buf;
    record_buf = play_buf;
    play_buf = t;
}

// ---------------------------------------------------------------- recording and playing

void c_midi::record_message(UINT32 message, INT32 at)
{
    alloc_buffers();
    if (record_buf == nullptr)
        return;
    // Tested before the write, so a full buffer drops the new message and keeps the earlier ones.
    if (record_nb >= MIDI_RAW_RECORD_MAX) {
        ::print_error("MIDI recording buffer overflow");
        return;
    }
    // An origin of 0 means none is set yet, and the first message supplies it. With messages at
    // 5000 and 5250 the stored times are 0 and 250.
    if (g_midi.log_date_origin == 0)
        g_midi.log_date_origin = at;
    record_buf[record_nb].time = at - g_midi.log_date_origin;
    record_buf[record_nb].message = message;
    record_nb++;
}

void c_midi::time_reset(INT32 origin)
{
    {
        // The data lock covers only the two log fields and is released before the clock and the
        // start calls.
        std::lock_guard<std::recursive_mutex> lock(midi_data_mutex());
        g_midi.log_count = 0;
        g_midi.log_date_origin = origin;
    }
    clock_reset();
    start_record();
    start_play();
}

void c_midi::start_record()
{
    if (!record_allow)
        return;
    // Restarting drops the previous recording by resetting its count; the buffer stays allocated
    // and is overwritten from the start.
    record_on = true;
    record_nb = 0;
}

void c_midi::start_play()
{
    if (!play_allow)
        return;
    play_on = true;
    // Rewinds to the first record; play_nb still says how many there are.
    play_pos = 0;
}

void c_midi::stop_play()
{
    play_on = false;
}

void c_midi::stop_record()
{
    if (record_on) {
        // Cleared before the question, so a repeated call doesn't ask again and just stops the
        // replay.
        record_on = false;
        if (box_warning_ok_cancel("Confirmation", "Keep recording ?")) {
            // On a yes the recording becomes what the next start_play replays: with 120 records,
            // play_nb becomes 120. Clearing record_allow keeps the next time reset from recording
            // over it. On a no, the play buffer and its count stay as they were.
            swap_buffers();
            play_nb = record_nb;
            record_allow = false;
        }
    }
    stop_play();
}

void c_midi::play_due()
{
    if (play_buf == nullptr || !play_on)
        return;
    const INT32 now = ms_since_time_reset();
    // Reaching the end stops recording as well as replay, so the question can come up from here.
    // This also handles an empty play list, where the loop below would never get to its own end
    // test.
    if (play_pos >= play_nb) {
        stop_record();
        return;
    }
    while (play_pos < play_nb && play_buf[play_pos].time <= now) {
        // The record is copied and play_pos moved on before the decoder runs, so nothing here
        // depends on the buffer during the call and the same record isn't replayed twice.
        const midi_raw_record rec = play_buf[play_pos];
        play_pos++;
        on_message(rec.message, rec.time);
        if (play_pos >= play_nb) {
            stop_record();
            return;
        }
        // Handling a message may stop the replay or change the buffers, so both are tested again
        // before the next record is read.
        if (play_buf == nullptr || !play_on)
            return;
    }
}

// ---------------------------------------------------------------- files

void c_midi::save_sequencer()
{
    // Without a buffer the function leaves before the "wt" open, which would empty an existing
    // file.
    if (record_buf == nullptr)
        return;
    FILE* file = open_plain(SEQUENCER_FILE, "wt");
    if (file == nullptr) {
        ::print_error("%s() can't write %s", "c_midi::save_sequencer", SEQUENCER_FILE);
        return;
    }
    const INT32 n = midi_write_records(file, record_buf, record_nb);
    c_file::FCLOSE(file);
    print("Sequencer save, %d record( s ) saved", n);
}

void c_midi::load_sequencer()
{
    alloc_buffers();
    if (record_buf == nullptr)
        return;
    FILE* file = open_plain(SEQUENCER_FILE, "rt");
    INT32 n = 0;
    if (file) {
        // A file that can't be opened leaves n at 0, so loading then empties the current
        // recording.
        n = midi_read_records(file, record_buf, MIDI_RAW_BUFFER_NB);
        c_file::FCLOSE(file);
    }
    // The records read are the recording now (what the next save writes).
    record_nb = n;
    print("Sequencer load, %d record( s ) load", n);
}

INT32 c_midi::load_do_after(C_PCHAR fname)
{
    spy_range_scope range("midi_file_read", MIDI_FILE_RANGE_COLOR);
    std::lock_guard<qvk::c_mutex> lock(midi_input_mutex());
    // Runs before play_nb is cleared, since a yes to its question sets play_nb. From there on,
    // each early return leaves nothing to replay.
    stop_record();
    play_nb = 0;
    if (fname == nullptr)
        return ERR_ANY;
    const std::string name = std::string(fname) + ".data";
    // A name ending in ".nil" (any case) stands for no file.
    if (ends_in_nil(fname) || !c_file::is_exist(name.c_str()))
        return ERR_ANY;
    alloc_buffers();
    if (play_buf == nullptr)
        return ERR_ANY;
    FILE* file = open_plain(name.c_str(), "rt");
    if (file == nullptr)
        return ERR_ANY;
    play_nb = midi_read_dated_records(file, play_buf, MIDI_RAW_BUFFER_NB);
    c_file::FCLOSE(file);
    // An existing file without a single readable record counts as a failure too.
    return play_nb > 0 ? QVK_OK : ERR_ANY;
}

INT32 c_midi::save_do_after(C_PCHAR fname)
{
    spy_range_scope range("midi_file_read", MIDI_FILE_RANGE_COLOR);
    std::lock_guard<qvk::c_mutex> lock(midi_input_mutex());
    // Must come before the play_nb test: a recording the user keeps moves into the play buffer
    // here and is then part of this save.
    stop_record();
    if (fname == nullptr)
        return ERR_ANY;
    // Having nothing to save is a success, and a ".data" file already there is left as it is.
    if (play_buf == nullptr || play_nb == 0)
        return QVK_OK;
    const std::string name = std::string(fname) + ".data";
    FILE* file = open_plain(name.c_str(), "wt");
    if (file == nullptr)
        return ERR_ANY;
    const INT32 n = midi_write_dated_records(file, play_buf, play_nb);
    c_file::FCLOSE(file);
    return n == play_nb ? QVK_OK : ERR_ANY;
}

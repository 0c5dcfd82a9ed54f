// MIDI files: the bank file writer and reader, the take files, the input
// patch table file and the global load and save. View thread; the readers
// and writers hold the MIDI data lock while they touch the records.
#include "net/midi_files.h"

#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <strings.h>

#include "base/print.h"
#include "base/spy.h"
#include "base/strnum.h"
#include "files/file.h"
#include "files/file_csv.h"
#include "files/vfile.h"
#include "net/midi.h"
#include "net/midi_notes.h"
#include "net/midi_patch.h"
#include "net/midi_store.h"

namespace {

// fgets stores at most 1023 characters plus the terminator, so a longer line arrives in several
// pieces.
constexpr INT32 LINE_SIZE = 1024;
// Two three-character fields sit at fixed offsets: the dashes at 12 take the bank, and the
// extension at 16 is overwritten by the version when it is above 0. A change to this text must
// keep those offsets in step with midi_take_file_name and the pattern in folder_has_takes.
constexpr C_PCHAR TAKE_TEMPLATE = "record_data.---.csv";
constexpr C_PCHAR BANK_EXT = "midi_bank";
constexpr C_PCHAR CONTROL_PATCH_EXT = "midi_control_patch.csv";

// The take folder, and the name the last global load used.
std::string take_folder;
// Set by each global load, even when no bank file is found, so that a later save without a name
// goes to the same place. A save under another name leaves it unchanged.
std::string global_name;

// Carriage returns go; the line keeps its line feed.
void strip_cr(char* line)
{
    char* w = line;
    for (char* r = line; *r; r++)
        if (*r != '\r')
            *w++ = *r;
    *w = 0;
}

// Decides whether save_data writes a section at all: a record whose values are all zero is skipped
// with its name, patches and takes.
bool record_has_value(const c_midi_data* record)
{
    const FLOAT32* v = &record->values[0][0];
    for (INT32 i = 0; i < MIDI_VALUE_NB; i++)
        if (v[i] != 0.0f)
            return true;
    return false;
}

// The name with `"` and `\` escaped by a backslash.
std::string name_escaped(C_PCHAR name)
{
    // Undone by name_parse: a"b is written as a\"b and read back as a"b.
    std::string out;
    for (C_PCHAR p = name; *p; p++) {
        if (*p == '"' || *p == '\\')
            out += '\\';
        out += *p;
    }
    return out;
}

// The name after "set_name(": a quoted text with its escapes undone, or an
// unquoted word.
std::string name_parse(C_PCHAR p)
{
    // The cast keeps bytes above 127, as in UTF-8 text, from comparing as negative and being taken
    // for blanks.
    while (*p && static_cast<unsigned char>(*p) <= ' ')
        p++;
    std::string out;
    // Without quotes the name ends at the first blank, so "Intro );" gives Intro.
    if (*p != '"') {
        while (static_cast<unsigned char>(*p) > ' ')
            out += *p++;
        return out;
    }
    for (p++; *p && *p != '"'; p++) {
        // Only an escaped quote or backslash loses its backslash; before another character the
        // backslash stays part of the name.
        if (*p == '\\' && (p[1] == '"' || p[1] == '\\'))
            p++;
        out += *p;
    }
    return out;
}

// The first word of a line (up to a character at or below a space) and
// where the rest begins.
std::string first_word(C_PCHAR p, C_PCHAR& rest)
{
    std::string word;
    while (static_cast<unsigned char>(*p) > ' ')
        word += *p++;
    // The rest starts at the blank itself or at the terminator, so callers skip the blanks.
    // Keywords such as "set_name(" match only when a blank follows the parenthesis, as the writer
    // puts it.
    rest = p;
    return word;
}

std::string folder_of(const std::string& path)
{
    // "shows/main" gives "shows"; a name without a slash gives an empty folder, which stands for
    // the current one.
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// A name ending in ".nil" (any case) counts as missing.
bool ends_in_nil(const std::string& name)
{
    // The length test comes first because the pointer is moved back four characters from the end.
    return name.size() >= 4 && strcasecmp(name.c_str() + name.size() - 4, ".nil") == 0;
}

// Some file "record_data.*.csv" in the folder ("" = the current one).
bool folder_has_takes(const std::string& folder)
{
    // With the error code, a folder that is missing or can't be opened counts as one without takes
    // instead of throwing.
    std::error_code error;
    std::filesystem::directory_iterator it(folder.empty() ? std::string(".") : folder, error);
    if (error)
        return false;
    for (const auto& entry : it) {
        const std::string name = entry.path().filename().string();
        // The prefix has 12 characters and the extension 4, so more than 16 demands something
        // between them. Version 0 is the one that ends in .csv, and it is enough to look for:
        // midi_takes_load starts there and stops at the first gap.
        if (name.size() > 16 && name.rfind("record_data.", 0) == 0 &&
            name.compare(name.size() - 4, 4, ".csv") == 0)
            return true;
    }
    return false;
}

UINT32 write_take(const midi_take* take, C_PCHAR name)
{
    // The file is created before the take is looked at, so a null take still leaves an empty file.
    // This keeps the version numbers free of gaps, at which the loader would stop.
    FILE* file = c_file::fopen_by_name(name, "wt");
    if (file == nullptr) {
        print_error("%s() can't write %s", "c_midi_data::save_takes", name);
        return 0;
    }
    UINT32 n = 0;
    if (take) {
        for (const auto& rec : *take) {
            std::fprintf(file, "%d; %d; %d; %f\n", rec.first, rec.second.channel, rec.second.control,
                         static_cast<double>(rec.second.value));
            n++;
        }
    }
    c_file::FCLOSE(file);
    return n;
}

}  // namespace

void midi_take_folder_set(C_PCHAR folder)
{
    // Process-wide state read by midi_take_file_name. The global load and save set it around their
    // bank file work and empty it afterwards; null counts as empty.
    take_folder = folder ? folder : "";
}

void midi_take_file_name(char* out, INT32 size, INT32 bank, INT32 version)
{
    char name[32];
    std::strcpy(name, TAKE_TEMPLATE);
    // Bank 5 fills the field at 12; version 0 keeps the csv ending, while version 2 replaces those
    // three letters.
    strnum::make(name + 12, 3, bank);
    if (version > 0)
        strnum::make(name + 16, 3, version);
    if (take_folder.empty())
        std::snprintf(out, static_cast<size_t>(size), "%s", name);
    else
        std::snprintf(out, static_cast<size_t>(size), "%s/%s", take_folder.c_str(), name);
}

// ---------------------------------------------------------------- takes

void midi_takes_save(c_midi_data* record, INT32 bank)
{
    if (record == nullptr || bank < 0)
        return;
    // save_data already holds this mutex when it calls here, so the lock has to be recursive.
    std::lock_guard<std::recursive_mutex> lock(midi_data_mutex());
    char name[1024];
    INT32 version = 0;
    // Older takes get the versions from 0 up and the current take the next one: with two older
    // takes it is saved as version 2.
    for (const midi_take* older : record->takes_older) {
        midi_take_file_name(name, sizeof name, bank, version);
        const UINT32 n = write_take(older, name);
        midi_print("Bank %d, Sequencer save, %d record saved in version %d", bank, static_cast<INT32>(n), version);
        version++;
    }
    // Unlike an older take, an empty current take writes no file; it would be the last version, so
    // no gap arises.
    if (record->take && !record->take->empty()) {
        midi_take_file_name(name, sizeof name, bank, version);
        const UINT32 n = write_take(record->take, name);
        midi_print("Bank %d, Sequencer save, %d record saved", bank, static_cast<INT32>(n));
    }
}

void midi_takes_load(c_midi_data* record, INT32 bank)
{
    if (record == nullptr || bank < 0)
        return;
    std::lock_guard<std::recursive_mutex> lock(midi_data_mutex());
    char name[1024];
    // The bound matches the three-digit version field, 0 to 999; the first missing version ends
    // the search.
    for (INT32 version = 0; version < 1000; version++) {
        midi_take_file_name(name, sizeof name, bank, version);
        if (!c_file::is_exist(name))
            break;
        FILE* file = c_file::fopen_by_name(name, "rt");
        if (file) {
            // The counters are cleared for each version, so the count printed below covers this
            // file alone.
            record->record_nb = 0;
            record->record_start = 0;
            record->duration = 0;
            record->new_take(false);
            // The recording flag is raised while the lines go through record(), then put back, so
            // that loading leaves the recording state as it was found.
            const bool recording = record->recording;
            record->recording = true;
            INT32 time = 0;
            INT32 channel = 0;
            INT32 control = 0;
            float value = 0;
            // Stops at the end of the file or at the first line that doesn't give all four fields;
            // the records before it are kept.
            while (std::fscanf(file, "%d; %d; %d; %f", &time, &channel, &control, &value) == 4)
                record->record(channel, control, value, time);
            record->recording = recording;
            midi_print("Bank %d, Sequencer load, %d record( s ) loaded", bank, static_cast<INT32>(record->record_nb));
            c_file::FCLOSE(file);
        }
        record->playback_started = false;
        record->pause_offset = 0;
    }
}

// ---------------------------------------------------------------- bank file

UINT32 midi_data::save_data(c_midi_data* record, FILE* file, INT32 bank)
{
    if (record == nullptr || file == nullptr)
        return 0;
    std::lock_guard<std::recursive_mutex> lock(midi_data_mutex());
    if (!record_has_value(record))
        return 0;
    // Bank -1 marks the live store, for which no takes are written below.
    std::fprintf(file, "bank_add( %d );\n", bank);
    if (record->name.len > 0)
        std::fprintf(file, "set_name( \"%s\" );\n", name_escaped(record->name.c_str()).c_str());
    midi_patches_write(record->patch_list, file);
    std::fprintf(file, "data =\n{\n");
    // The dimensions must stay the same, in the same order, as in the read_float call of
    // load_data.
    file_csv::write_float(file, &record->values[0][0], MIDI_CONTROL_NB, MIDI_CHANNEL_NB);
    std::fprintf(file, "};\n");
    if (bank >= 0)
        midi_takes_save(record, bank);
    // The count is that of the values in the block, not of the patches or take records.
    return MIDI_VALUE_NB;
}

UINT32 midi_save_all_banks(FILE* file)
{
    if (file == nullptr)
        return 0;
    // The live store goes first under number -1, then the banks in order.
    UINT32 n = midi_data::save_data(&midi_store_live, file, -1);
    for (INT32 bank = 0; bank < MIDI_BANK_NB; bank++)
        n += midi_data::save_data(&midi_banks[bank], file, bank);
    return n;
}

// Reads one section whose bank_add line the caller has already consumed. It handles header lines
// until the data block has been read, and gives the count of values from that block, or 0 when it
// isn't reached.
UINT32 midi_data::load_data(c_midi_data* record, FILE* file, INT32 bank, bool load_takes)
{
    if (record == nullptr || file == nullptr)
        return 0;
    std::lock_guard<std::recursive_mutex> lock(midi_data_mutex());
    // A record without a name is saved without a set_name line, so the old name has to go before
    // reading.
    record->name.set("");
    UINT32 result = 0;
    char line[LINE_SIZE];
    while (std::fgets(line, sizeof line, file)) {
        strip_cr(line);
        C_PCHAR p = line;
        while (*p && static_cast<unsigned char>(*p) < '!')
            p++;
        // A blank line ends the section; a line with an unknown first word is passed over.
        if (*p == 0)
            break;
        C_PCHAR rest = nullptr;
        const std::string word = first_word(p, rest);
        if (word == "set_name(") {
            const std::string name = name_parse(rest);
            if (g_midi.verbose.read_bank)
                midi_print("Bank %3d named : \"%s\"", bank, name.c_str());
            record->name.set(name.c_str());
        } else if (word == "add_patch(") {
            midi_patch_parse_add(record->patch_list, rest);
        } else if (word == "data") {
            C_PCHAR after = nullptr;
            while (*rest && static_cast<unsigned char>(*rest) <= ' ')
                rest++;
            if (first_word(rest, after) != "=")
                break;
            // The opening brace must stand alone on the line after "data =", since the values are
            // read from the file position that follows it.
            if (!std::fgets(line, sizeof line, file))
                break;
            strip_cr(line);
            if (std::strcmp(line, "{\n") != 0 && std::strcmp(line, "{") != 0)
                break;
            result = static_cast<UINT32>(
                file_csv::read_float(file, &record->values[0][0], MIDI_CONTROL_NB, MIDI_CHANNEL_NB));
            break;
        }
    }
    // Takes have their own files, so they are loaded even when the data block was missing or
    // malformed.
    if (load_takes && bank >= 0)
        midi_takes_load(record, bank);
    return result;
}

UINT32 midi_control_file_read(FILE* file, bool load_takes)
{
    if (file == nullptr)
        return 0;
    UINT32 total = 0;
    char line[LINE_SIZE];
    while (std::fgets(line, sizeof line, file)) {
        strip_cr(line);
        INT32 bank = 0;
        // The result counts only the converted number, so the text after it isn't checked.
        if (std::sscanf(line, "bank_add( %d );", &bank) == 1) {
            if (bank >= MIDI_BANK_NB) {
                print_error("%s() bank_add( %d ) is beyond bank %d, section skipped", "midi_control_file_read", bank,
                            MIDI_BANK_NB - 1);
                // The section still has to be consumed, or each of its lines would be reported as
                // a parsing error below. It goes to a temporary record, without takes.
                auto scratch = std::make_unique<c_midi_data>();
                midi_data::load_data(scratch.get(), file, bank, false);
                continue;
            }
            total += midi_data::load_data(midi_bank_record(bank), file, bank, load_takes);
            continue;
        }
        // The closing line of a data block is accepted here.
        if (std::strcmp(line, "};\n") != 0)
            print_error("Error parsing Midi bank");
    }
    midi_print("midi_control_file_read DONE");
    return total;
}

// ---------------------------------------------------------------- input patch table

void midi_control_patch_read(c_midi_patcher_in& table, C_PCHAR base)
{
    std::string name = base ? base : "";
    name += ".";
    name += CONTROL_PATCH_EXT;
    // Resetting first means that a missing file, or one with the wrong number of values, leaves
    // the neutral table.
    table.reset();
    FILE* file = c_file::fopen_by_name(name.c_str(), "rt");
    if (file == nullptr)
        return;
    // Values are read into a copy, so a short file can't change part of the table.
    INT32 read[c_midi_patcher_in::INT_NB];
    std::memcpy(read, table.table, sizeof read);
    const INT32 count = file_csv::read_int(file, read);
    c_file::FCLOSE(file);
    if (count != c_midi_patcher_in::INT_NB)
        return;
    INT32 bad = 0;
    // Entries are pairs of channel and controller, both counted from 1, taken or refused together:
    // 3 and 512 pass, while 0 and 5 leave the neutral pair in place.
    for (INT32 i = 0; i < c_midi_patcher_in::INT_NB; i += 2) {
        const bool ok =
            read[i] >= 1 && read[i] <= MIDI_CHANNEL_NB && read[i + 1] >= 1 && read[i + 1] <= MIDI_CONTROL_NB;
        if (ok) {
            table.table[i] = read[i];
            table.table[i + 1] = read[i + 1];
        } else {
            bad++;
        }
    }
    if (bad > 0)
        print_error("%s() %d entries of %s outside channels 1..16 or controllers 1..512 stay neutral",
                    "midi_control_patch_read", bad, name.c_str());
}

// ---------------------------------------------------------------- global load and save

namespace {

// The slices' base name: the name less its last two characters (the "_a"
// of the device settings' name).
std::string slice_base_of(const std::string& name)
{
    // "show_a" gives "show"; a name shorter than two characters gives an empty base.
    return name.size() >= 2 ? name.substr(0, name.size() - 2) : std::string();
}

}  // namespace

void midi::load_global(C_PCHAR base)
{
    global_name = base ? base : "";
    spy_range_scope range("midi::load_global", MIDI_FILE_RANGE_COLOR);
    const std::string name = global_name + "." + BANK_EXT;
    if (!ends_in_nil(global_name) && c_file::is_exist(name.c_str())) {
        const std::string folder = folder_of(global_name);
        // Looked up once for the folder, so that without take files the banks don't each search
        // for theirs.
        const bool takes = folder_has_takes(folder);
        // The virtual file switch is changed only around the open and restored before the result
        // is tested, so both outcomes leave it balanced.
        c_file::vfile_push_off();
        FILE* file = c_file::fopen_by_name(name.c_str(), "rt");
        c_file::vfile_pop();
        if (file) {
            // Take files are looked for beside the bank file while it is read.
            midi_take_folder_set(folder.c_str());
            midi_control_file_read(file, takes);
            midi_take_folder_set("");
            c_file::FCLOSE(file);
        }
    }
    // The slices are loaded whether or not a bank file was found.
    if (midi_slice_service.load)
        midi_slice_service.load(slice_base_of(global_name).c_str());
}

void midi::save_global(C_PCHAR base)
{
    // A null or empty name falls back on that of the last global load; when there is none either,
    // nothing is saved.
    const std::string use = (base && *base) ? std::string(base) : global_name;
    if (use.empty())
        return;
    spy_range_scope range("midi::save_global", MIDI_FILE_RANGE_COLOR);
    const std::string name = use + "." + BANK_EXT;
    // Always written, also when no bank holds a value (the file is then
    // empty: the banks without values write nothing).
    c_file::vfile_push_off();
    FILE* file = c_file::fopen_by_name(name.c_str(), "wt");
    c_file::vfile_pop();
    if (file == nullptr) {
        // A bank file that can't be opened is reported, and the slices are still saved.
        print_error("%s() can't write %s", "midi::save_global", name.c_str());
    } else {
        midi_take_folder_set(folder_of(use).c_str());
        midi_save_all_banks(file);
        midi_take_folder_set("");
        c_file::FCLOSE(file);
    }
    if (midi_slice_service.save)
        midi_slice_service.save(slice_base_of(use).c_str());
}

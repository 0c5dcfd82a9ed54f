// The motion-capture module's data files (bdd_mocap.h): the kind chosen by
// the name, the record layout, the store allocation, the readers of TRC
// marker files, HRC file sets, the own motion text format with its datagrid
// of sequences and its node bank, BVH files, and the segment table.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <strings.h>
#include <vector>

#include "base/print.h"
#include "base/print_repeat.h"
#include "bdd/object/bdd_mocap.h"
#include "bdd/object/mocap_bvh.h"
#include "files/dir.h"
#include "files/file.h"
#include "math/rand.h"
#include "files/file_hrc.h"
#include "files/folders/dir_pool.h"
#include "object/bind.h"

namespace {

// TRC files are not asked for their size: the store is allocated for 36 markers by 10000 frames,
// and load_data_from_file cuts frames down to the count really read.
constexpr INT32 TRC_NODES = 36;
constexpr INT32 TRC_FRAMES = 10000;
// Longest data line accepted, without its newline. The buffer that reads it has two characters
// more, for the newline and the terminator.
constexpr INT32 WUX_LINE_MAX = 511;

// The rule is built at the first call and shared by the sites of this file, so their repeat counts
// live as long as the program.
c_print_repeat& load_repeat()
{
    static c_print_repeat rule;
    return rule;
}

// An error said once per site, then counted.
bool admit(C_PCHAR site)
{
    return load_repeat().admit(site, [](C_PCHAR site, C_PCHAR text, INT32 repeats) {
        print_error("%s (repeated %d times)", c_print_repeat::named(site, text), repeats);
    });
}

// The 19 segments of native data.
const INT32 native_segments[19][2] = {{3, 4},   {3, 5},   {5, 6},   {6, 7},   {7, 8},   {3, 9},   {9, 10},
                                      {10, 11}, {11, 12}, {1, 2},   {2, 3},   {1, 13},  {13, 14}, {14, 15},
                                      {15, 16}, {1, 17},  {17, 18}, {18, 19}, {19, 20}};

// The 24 segments of a suit skeleton's motion data.
const INT32 skeleton_segments[24][2] = {{1, 2},   {2, 8},   {8, 9},   {9, 22},  {22, 24}, {1, 3},   {3, 10},  {10, 11},
                                        {11, 23}, {23, 25}, {1, 4},   {4, 5},   {5, 6},   {6, 7},   {7, 12},  {12, 13},
                                        {13, 14}, {14, 20}, {7, 15},  {15, 16}, {16, 17}, {17, 21}, {7, 18},  {18, 19}};

// The last three characters of the name, lower case ("" when shorter).
std::string kind_suffix(C_PCHAR name)
{
    // No dot is looked for: "walk.mocap.WUX" gives "wux", and a name of one or two characters
    // matches no kind.
    const size_t n = std::strlen(name);
    if (n < 3)
        return std::string();
    std::string s(name + n - 3);
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char can hold for accented letters.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The name with its extension replaced (fname::cpy_and_replace_ext).
std::string with_ext(C_PCHAR name, C_PCHAR ext)
{
    // The buffer is sized for the whole name, the extension and two characters more, then cut at
    // its terminator. Without the cut the string would carry trailing zero characters into later
    // joins.
    std::string out(std::strlen(name) + std::strlen(ext) + 2, '\0');
    fname::cpy_and_replace_ext(out.data(), name, ext);
    out.resize(std::strlen(out.c_str()));
    return out;
}

// The folder part of a name with its separator ("" when none).
std::string folder_of(const std::string& name)
{
    // Both separators are accepted: "data/walk.datagrid" gives "data/", and keeping the separator
    // lets in_folder join by plain concatenation.
    const size_t at = name.find_last_of("/\\");
    return at == std::string::npos ? std::string() : name.substr(0, at + 1);
}

// A datagrid's file name, relative to the datagrid's folder.
std::string in_folder(const std::string& folder, const char* name)
{
    // A name that starts at a root or with '%' already says where it is and is used unchanged.
    // Otherwise folder "data/" and name "walk.wux" give "data/walk.wux".
    if (folder.empty() || name[0] == '/' || name[0] == '\\' || name[0] == '%')
        return name;
    return folder + name;
}

void expand(o_str& out, C_PCHAR name)
{
    // Without a folder pool a plain name is copied as it is, but a name starting with '%' still
    // goes through the expansion.
    if (c_dir_pool::instance != nullptr || name[0] == '%')
        c_dir_pool::expand_filename(out, name);
    else
        out.set(name);
}

// Skips words of at most 255 characters up to one equal to the keyword
// (any case when nocase); false at the end of the file.
bool skip_to(FILE* f, C_PCHAR keyword, bool nocase = true)
{
    // The width in the format is one less than the buffer, for the terminator. A longer word
    // arrives in pieces that are compared one by one. On success the stream stands just after the
    // keyword, ready for its value.
    char word[256];
    while (std::fscanf(f, "%255s", word) == 1)
        if (nocase ? strcasecmp(word, keyword) == 0 : std::strcmp(word, keyword) == 0)
            return true;
    return false;
}

}  // namespace

// ------------------------------------------------------------ segments

void c_mocap_segment::read_csv(C_PCHAR name)
{
    // Cleared before any return, so a missing file leaves an empty table. load_data_from_file
    // relies on that to fall back on the skeleton's own pairs for BVH data.
    count = 0;
    if (name == nullptr || name[0] == 0 || !c_file::is_exist(name) || fname::is_ext_nil(name))
        return;
    FILE* f = c_file::fopen_by_name(name, "rt");
    if (f == nullptr)
        return;
    INT32 read = 0;
    bool end = false;
    for (INT32 k = 0; k < SEGMENT_NB && !end; k++)
        for (INT32 j = 0; j < 2; j++) {
            INT32 v = 0;
            const int got = std::fscanf(f, "%d", &v);
            // EOF ends both loops. Text that is not a number gives 0 instead: the pair value
            // becomes 0 and is not counted.
            if (got == EOF) {
                end = true;
                break;
            }
            if (got == 1)
                read++;
            pairs[k][j] = got == 1 ? v : 0;
            // One comma after a value is consumed. Another character, such as the newline, is put
            // back, and the next %d skips it when it is white space.
            const int c = std::fgetc(f);
            if (c != ',' && c != EOF)
                std::ungetc(c, f);
        }
    c_file::FCLOSE(f);
    // Two numbers make a segment, so "3,4" and "3,5" on two lines read 4 numbers and give 2
    // segments. An odd last number is dropped.
    count = read / 2;
}

void c_mocap_segment::set_pairs(INT32 n, const INT32* pair_values)
{
    // The clamp protects the fixed table from a longer list. pair_values is flat and must hold two
    // numbers per segment: 38 for 19 segments.
    count = std::clamp(n, 0, SEGMENT_NB);
    for (INT32 k = 0; k < count; k++) {
        pairs[k][0] = pair_values[2 * k];
        pairs[k][1] = pair_values[2 * k + 1];
    }
}

// Compacts the table in place and keeps its order; kept never passes k, so no unread pair is
// overwritten. Node numbers from 0 to node_nb stay. The lengths are not moved along, so this must
// run before compute_segment_lengths.
INT32 c_mocap_segment::keep_nodes(INT32 node_nb)
{
    INT32 kept = 0;
    for (INT32 k = 0; k < count; k++) {
        const INT32 a = pairs[k][0], b = pairs[k][1];
        if (a < 0 || b < 0 || a > node_nb || b > node_nb)
            continue;
        pairs[kept][0] = a;
        pairs[kept][1] = b;
        kept++;
    }
    const INT32 left_out = count - kept;
    count = kept;
    return left_out;
}

// ------------------------------------------------------------ load

void c_bdd_mocap::set_layout()
{
    // Derives the record from the four offsets, where -1 means that the channel is absent.
    // Translation alone gives 3 channels and a stride of 4; the text format's rotation,
    // translation and scale give 9 and 10.
    channel_count = 0;
    can_tra = off_tra >= 0;
    can_rot = off_rot >= 0 || off_mat >= 0;
    can_sca = off_sca >= 0;
    channel_count += off_tra >= 0 ? 3 : 0;
    channel_count += off_rot >= 0 ? 3 : 0;
    channel_count += off_mat >= 0 ? 9 : 0;
    channel_count += off_sca >= 0 ? 3 : 0;
    stride = channel_count + 1;
}

// Answers whether a load should be attempted now. With no failure held, or no file named, it is;
// otherwise load_failure decides for that name.
bool c_bdd_mocap::load_is_due()
{
    if (!load_failure.holds() || mocap_filename.len == 0)
        return true;
    // The name is expanded first because the failure was recorded under the expanded name.
    o_str full;
    expand(full, mocap_filename.c_str());
    return load_failure.should_try(full.c_str());
}

// Works in a fixed order: choose the kind, learn the sizes, set the layout, allocate, read, then
// build the segments. Returns 0 on success, 256 when the store is refused, 1024 when the data
// can't be read or its type is unknown, or a reader's own code.
INT32 c_bdd_mocap::load_data_from_file(C_PCHAR name)
{
    // Offsets left from an earlier kind would be counted by set_layout and widen the record, so
    // all four start as absent.
    off_tra = off_rot = off_mat = off_sca = -1;
    nb_sequence = 1;
    INT32 result = 1024;
    if (name == nullptr || name[0] == 0) {
        print_good_news("MoCap: initializing for Native");
        if (!setup_native()) {
            // The refused store said its line (the frames and nodes asked);
            // native data has no file to name.
            has_data = false;
            return 256;
        }
        print_good_news("Allocated : %d frames for %d nodes", frames, node_nb);
        frame_by_sec_source = 25;
        // The table is passed as one flat run of 38 node numbers, which set_pairs takes two by
        // two.
        segments.set_pairs(19, &native_segments[0][0]);
        bind_table.assign(static_cast<size_t>(node_nb), 0);
        bound.assign(static_cast<size_t>(node_nb), 0);
        return 0;
    }
    // full points into the member expanded_name, so that member must not change until the load
    // ends.
    expand(expanded_name, name);
    C_PCHAR full = expanded_name.c_str();
    const std::string suffix = kind_suffix(name);
    INT32 nodes = 0, frame_count = 0;
    // An unknown type is tried again by every update: said once, counted.
    auto fail = [&](INT32 code) {
        // Once loaded is set the error is printed at each failure; before that it goes through the
        // repeat rule.
        if (loaded || admit("load failure"))
            print_error("Could not read MoCap data %s.", full);
        // The sizes are zeroed together with the arrays they describe, so no later loop over
        // frames or nodes can index an emptied store.
        store.clear();
        buffers.clear();
        path_lengths.clear();
        bind_table.clear();
        bound.clear();
        frames = node_nb = floats_per_frame = 0;
        write_index = filled = 0;
        has_data = false;
        // Records the expanded name, the same form that load_is_due asks about.
        load_failure.failed(full);
        return code;
    };
    if (suffix == "trc") {
        print_good_news("MoCap: Reading  trc file %s", full);
        kind = Kind_trc;
        from = 2;
        nodes = TRC_NODES;
        frame_count = TRC_FRAMES;
        frame_by_sec_source = 60;
        off_tra = 0;
        loaded = true;
    } else if (suffix == "hrc") {
        print_good_news("MoCap: Reading  hrc file %s", full);
        kind = Kind_hrc;
        from = 2;
        // The sizes come from the file set's information and are needed before the allocation; the
        // points are read later by hrc_read_points.
        hrc_read_info(full, &nodes, &frame_count);
        frame_by_sec_source = 25;
        off_tra = 0;
        loaded = true;
    } else if (suffix == "wux") {
        print_good_news("MoCap: Reading  wux file %s", full);
        kind = Kind_text;
        // Set before the scan, because an "origin" entry in a file header read by the scan can
        // replace it.
        from = 1;
        // First of two passes over the datagrid: this one fills the sequences and the sizes, and
        // read_datagrid fills the store after the allocation.
        if (scan_datagrid(full, &nodes, &frame_count) == 0) {
            frame_by_sec_source = 25;
            // Rotation, translation and scale lie one after the other as floats 0 to 2, 3 to 5 and
            // 6 to 8 of a node's record.
            off_rot = 0;
            off_tra = 3;
            off_sca = 6;
            loaded = true;
        }
    } else if (suffix == "bvh") {
        kind = Kind_bvh;
        from = 3;
        if (use_gypsy) {
            // The suit library is not on this system: no skeleton to read.
            print_good_news("%s(): Reading Gypsy file %s", "c_bdd_mocap::load_data_from_file", full);
            if (gypsy_skel == nullptr && bdd_mocap_gypsy_skel_make)
                gypsy_skel = bdd_mocap_gypsy_skel_make();
        } else {
            print_good_news("%s(): Reading Assimp file %s", "c_bdd_mocap::load_data_from_file", full);
            if (bvh == nullptr)
                bvh = new (std::nothrow) mocap::c_bvh_data();
            if (bvh != nullptr && bvh->load(full)) {
                nodes = bvh->get_node_nb();
                frame_count = bvh->get_frame_nb(0);
                // Here the rate comes from the file, where the other kinds are given a fixed one.
                frame_by_sec_source = bvh->get_frame_rate(0);
                off_tra = 0;
                loaded = true;
            }
        }
    } else {
        if (admit("unknown type"))
            print_error("File %s unknown type.", full);
        return fail(result);
    }
    // The suit case returns -1, so a caller can tell it from the 1024 of an unreadable file.
    if (!loaded)
        return fail(kind == Kind_bvh && use_gypsy ? -1 : result);
    // Must follow the choice of offsets and come before store_fits, which takes the stride
    // computed here.
    set_layout();
    // The scan set the sequences up; the allocation keeps them.
    c_seq_mocap scanned[SEQUENCE_NB];
    std::copy(std::begin(sequences), std::end(sequences), std::begin(scanned));
    // A header can't make the store larger than its bound (alloc_frames
    // holds it too).
    bool allocated = nodes > 0 && frame_count >= 0 && store_fits(frame_count, nodes, stride);
    // A file with no nodes is refused here, while zero frames pass this test. An empty datagrid
    // therefore ends with code 256.
    if (allocated) {
        try {
            allocated = alloc_frames(frame_count, nodes);
            // One row of node entries per sequence: 20 nodes and 3 sequences make 60 entries, and
            // node 5 of sequence 2 is entry 2 * 20 + 5 = 45.
            bind_table.assign(static_cast<size_t>(nodes) * static_cast<size_t>(std::max(nb_sequence, 1)), 0);
            bound.assign(static_cast<size_t>(nodes), 0);
        } catch (const std::bad_alloc&) {
            allocated = false;
        }
    }
    if (!allocated) {
        print_error("Can't Allocate %d frames for %d nodes", frame_count, nodes);
        return fail(256);
    }
    nb_node = nodes;
    nb_frame = frame_count;
    print_good_news("Allocated : %d frames for %d nodes", frame_count, nodes);
    // Put back for the text format alone: the other file kinds describe their single sequence with
    // whole_store after reading.
    if (kind == Kind_text)
        std::copy(std::begin(scanned), std::end(scanned), std::begin(sequences));
    sequence_index = -1;
    seq = &sequences[0];
    // Makes sequence 0 cover the entire store from its first frame. The last frame is inclusive:
    // 250 frames run from 0 to 249.
    auto whole_store = [this](INT32 count) {
        c_seq_mocap& s = sequences[0];
        s.store_offset = s.start_offset = 0;
        s.frames = s.file_frames = count;
        s.file_first_frame = 0;
        s.file_last_frame = count - 1;
        s.nodes = node_nb;
        s.used = 0;
        nb_sequence = 1;
    };
    switch (kind) {
    case Kind_trc: {
        FILE* f = c_file::fopen_by_name(full, "rt");
        if (f == nullptr) {
            print_error("Can't read %s file.", full);
            return fail(result);
        }
        std::rewind(f);
        char word[64];
        bool found = false;
        // The marker data is taken to start after the word "Z36". If the word never comes, result
        // keeps its 1024 and the load fails.
        while (std::fscanf(f, "%63s", word) == 1)
            if (std::strcmp(word, "Z36") == 0) {
                found = true;
                break;
            }
        INT32 read = 0;
        if (found) {
            // read_point_from_stream stops at frames, so the allocated capacity must still stand
            // there during the read. It is replaced by the real count afterwards.
            read = read_point_from_stream(f);
            result = 0;
        }
        c_file::FCLOSE(f);
        if (result != 0)
            return fail(result);
        frames = nb_frame = read;
        whole_store(read);
        break;
    }
    case Kind_hrc:
        result = hrc_read_points(full, node_nb, frames, stride, store.data());
        whole_store(frames);
        break;
    case Kind_text:
        result = read_datagrid(full);
        break;
    case Kind_bvh:
        result = bvh->read_frames(store.data(), stride, 0);
        whole_store(frames);
        break;
    // Another kind leaves result at 1024 and so fails just below.
    default:
        break;
    }
    // The last point where the load can fail: the saved name and the segments are changed after
    // it, so a failed read leaves them alone.
    if (result != 0)
        return fail(result);
    print_good_news("Loaded a MoCap : %d frames for %d nodes.", frames, node_nb);
    // The file as the module saves it: from the default folder.
    mocap_filename.set_fname_relative(full, c_dir::get_def());
    // Segment file beside the data (for BVH data, beside the module's file).
    const std::string base = kind == Kind_bvh && _filename.len > 0 ? std::string(_filename.c_str()) : std::string(full);
    segments.read_csv(with_ext(base.c_str(), "segment.csv").c_str());
    // BVH data without a segment file takes its segments from the suit skeleton when there is one,
    // else from the pairs the BVH reader gives.
    if (kind == Kind_bvh && segments.count == 0) {
        if (gypsy_skel != nullptr) {
            segments.set_pairs(24, &skeleton_segments[0][0]);
        } else {
            const std::vector<INT32>& pairs = bvh->segment_pairs();
            segments.set_pairs(static_cast<INT32>(pairs.size() / 2), pairs.data());
        }
    }
    // Done before the lengths are measured, because compute_segment_lengths uses these node
    // numbers to index the store.
    if (const INT32 left_out = segments.keep_nodes(node_nb); left_out > 0)
        print_error("MoCap : %d segments name nodes the data does not have (%d nodes): left out", left_out, node_nb);
    // Comes before the lengths, which look at seq->used and at the frame of position 0 in the
    // current sequence.
    seq->clamp();
    compute_segment_lengths();
    // Set last, because the point and path functions take it as leave to read the store.
    has_data = true;
    load_failure.reset();
    return result;
}

// Reads rows made of a frame number, a time and the x, y, z of 36 markers, from a stream standing
// after the header. Returns how many complete frames were stored, counted from the start of the
// store.
INT32 c_bdd_mocap::read_point_from_stream(FILE* f)
{
    if (kind != Kind_trc) {
        print_error("%s() : unknown mocap file type", "c_bdd_mocap::read_point_from_stream");
        return 0;
    }
    INT32 count = 0;
    INT32 number = 0;
    // The first frame number is read here and the following ones at the end of the loop, so a file
    // that ends between two frames stops without an error line.
    if (std::fscanf(f, "%d", &number) != 1)
        return 0;
    for (;;) {
        double time = 0;
        if (std::fscanf(f, "%lf", &time) != 1)
            break;
        // Tested before the frame's address is used: a longer file is cut at the capacity and the
        // frames already read are kept.
        if (count >= frames) {
            print_error("%s() more than %d frames: the rest of the file is left", "c_bdd_mocap::read_point_from_stream",
                        frames);
            break;
        }
        FLOAT32* frame = store.data() + static_cast<size_t>(count) * static_cast<size_t>(floats_per_frame);
        bool complete = true;
        for (INT32 n = 0; n < TRC_NODES && n < node_nb; n++) {
            double x = 0, y = 0, z = 0;
            if (std::fscanf(f, "\t%lf\t%lf\t%lf", &x, &y, &z) != 3) {
                print_error("Pb reading point data");
                complete = false;
                break;
            }
            // Address of the node's translation inside the frame: with a stride of 4 and an offset
            // of 0, marker 2 starts at float 8.
            FLOAT32* r = frame + static_cast<size_t>(n) * static_cast<size_t>(stride) + off_tra;
            // Values are stored at a thousandth of the file's: 1500 becomes 1.5.
            r[0] = static_cast<FLOAT32>(x * 0.001);
            r[1] = static_cast<FLOAT32>(y * 0.001);
            r[2] = static_cast<FLOAT32>(z * 0.001);
        }
        // A frame without its 36 markers is not kept.
        if (!complete)
            break;
        // Counted once all markers are in, so a frame broken off halfway is overwritten by nothing
        // and simply left outside the count.
        count++;
        if (std::fscanf(f, "%d", &number) != 1)
            break;
    }
    return count;
}

// ------------------------------------------------------------ datagrid

INT32 c_bdd_mocap::scan_datagrid(C_PCHAR name, INT32* nodes, INT32* frame_count)
{
    // Reads the list and the file headers, no motion. frame_count receives the sum of the listed
    // files' frames, since they lie one after the other in the store, and nodes the largest node
    // count among them.
    nb_sequence = 0;
    seq = &sequences[0];
    sequence_index = -1;
    // Clears sequences of an earlier load, since lines that fill part of a record rely on the
    // default values for the rest.
    for (c_seq_mocap& s : sequences)
        s = c_seq_mocap();
    const std::string grid = with_ext(name, "datagrid");
    FILE* f = c_file::fopen_by_name(grid.c_str(), "rt");
    if (f == nullptr) {
        print_error("No datagrid file %s.", grid.c_str());
        INT32 n = 0, first = 0, last = 0;
        // Without a datagrid the named file itself becomes the one sequence, and its header alone
        // gives the sizes.
        const INT32 r = file_wux_read_header(name, &n, &first, &last);
        if (r == 0) {
            c_seq_mocap& s = sequences[0];
            // The file's first frame is the store's first frame.
            s.store_offset = 0;
            s.start_offset = 0;
            s.file_first_frame = first;
            s.file_last_frame = last;
            // Both ends of the range are included: frames 10 to 59 are 50 frames.
            s.frames = s.file_frames = last - first + 1;
            s.nodes = n;
            nb_sequence = 1;
            *nodes = n;
            *frame_count = s.frames;
        }
        return r;
    }
    const std::string folder = folder_of(grid);
    INT32 total = 0, largest = 0;
    char word[261];
    INT32 a = 0, b = 0;
    bool said_full = false;
    int got = 0;
    // A line is a file name with the first and last frame to play. The loop ends with EOF at a
    // normal end, and with another value below 3 at a line that does not parse.
    while ((got = std::fscanf(f, "%260s %d %d\n", word, &a, &b)) == 3) {
        if (nb_sequence >= SEQUENCE_NB) {
            if (!said_full)
                print_error("%s() more than %d sequences in %s: the other lines are left", "c_bdd_mocap::scan_datagrid",
                            SEQUENCE_NB, grid.c_str());
            said_full = true;
            // The surplus lines are still parsed, so the loop can reach EOF and the scan does not
            // report a parse error.
            continue;
        }
        c_seq_mocap& s = sequences[nb_sequence];
        // "idem" plays another part of the previous line's file. It shares that block of the
        // store, so total does not grow.
        if (strcasecmp(word, "idem") == 0) {
            if (nb_sequence > 0) {
                const c_seq_mocap& p = sequences[nb_sequence - 1];
                s.store_offset = p.store_offset;
                s.file_first_frame = p.file_first_frame;
                s.file_last_frame = p.file_last_frame;
                s.file_frames = p.file_frames;
                s.nodes = p.nodes;
            }
            // Frame numbers in the list are the file's own: for a file running from 100 to 199,
            // "idem 120 139" starts at offset 20 and lasts 20 frames.
            s.start_offset = a - s.file_first_frame;
            s.frames = b - a + 1;
        } else {
            INT32 n = 0, first = 0, last = 0;
            if (file_wux_read_header(in_folder(folder, word).c_str(), &n, &first, &last) == 0) {
                // With 50 frames already placed, a file running from 100 to 199 and a line asking
                // for 110 to 149, the block starts at 50, playing starts 10 frames into it and
                // lasts 40, and total becomes 150.
                s.store_offset = total;
                s.start_offset = a - first;
                total += last - first + 1;
                s.frames = b - a + 1;
                s.file_frames = last - first + 1;
                s.file_first_frame = first;
                s.file_last_frame = last;
                s.nodes = n;
                largest = std::max(largest, n);
            }
        }
        if (s.frames > s.file_frames) {
            print_error("sequence %d is long of %d frame when file is %d frame long\nQuorvel will change this sequence",
                        nb_sequence, s.frames, s.file_frames);
            s.frames = s.file_frames - 1;
            s.file_first_frame = 0;
            s.file_last_frame = s.file_frames - 1;
        }
        // A sequence plays inside its file's frames of the store.
        s.start_offset = std::clamp(s.start_offset, 0, std::max(s.file_frames - 1, 0));
        s.frames = std::clamp(s.frames, 0, std::max(s.file_frames - s.start_offset, 0));
        // A line whose header could not be read keeps its place too, so read_datagrid can match
        // lines to sequences by their order.
        nb_sequence++;
    }
    INT32 r = 0;
    // On a parse error the two sizes are not written, and the nonzero result keeps the load from
    // going on to allocate.
    if (got != EOF) {
        print_error("Can't Parse datagrid file %s.", grid.c_str());
        r = -1;
    } else {
        *nodes = largest;
        *frame_count = total;
    }
    seq = &sequences[0];
    c_file::FCLOSE(f);
    return r;
}

// Second pass over the list, run once the store and bind_table have their sizes. It follows the
// same line order as scan_datagrid and uses the offsets found there.
INT32 c_bdd_mocap::read_datagrid(C_PCHAR name)
{
    // The scanned count bounds the loop, while nb_sequence is counted again and ends as the number
    // of sequences really read.
    const INT32 scanned = nb_sequence;
    nb_sequence = 0;
    seq = &sequences[0];
    // Loaded before the motion files, because file_wux_read_one looks their node names up in the
    // bank.
    if (node_bank)
        node_bank->load(with_ext(name, "bind").c_str());
    const std::string grid = with_ext(name, "datagrid");
    FILE* f = c_file::fopen_by_name(grid.c_str(), "rt");
    INT32 result = -1;
    if (f == nullptr) {
        print_error("No datagrid file %s.", grid.c_str());
        result = file_wux_read(name, store.data(), sequences[0].file_first_frame, sequences[0].file_last_frame);
        if (result == 0)
            nb_sequence = 1;
    } else {
        const std::string folder = folder_of(grid);
        char word[261];
        INT32 a = 0, b = 0;
        int got = EOF;
        // The count is tested before reading, so when the scanned number is reached got stays 3
        // and the check after the loop sees no parse error.
        while (nb_sequence < scanned && (got = std::fscanf(f, "%260s %d %d\n", word, &a, &b)) == 3) {
            // file_wux_read_one takes the node count and the bind_table row from seq, so it must
            // point to this line's sequence before the call.
            seq = &sequences[nb_sequence];
            if (strcasecmp(word, "idem") == 0) {
                // The motion is shared through store_offset and needs no second read. The bind row
                // belongs to the sequence, so it is copied from the previous one.
                if (nb_sequence > 0)
                    std::copy_n(bind_table.begin() + static_cast<ptrdiff_t>(nb_sequence - 1) * node_nb, node_nb,
                                bind_table.begin() + static_cast<ptrdiff_t>(nb_sequence) * node_nb);
            } else {
                result = file_wux_read(in_folder(folder, word).c_str(),
                                       store.data() + static_cast<size_t>(seq->store_offset) * floats_per_frame,
                                       seq->file_first_frame, seq->file_last_frame);
                if (result != 0)
                    break;
            }
            nb_sequence++;
        }
        c_file::FCLOSE(f);
        // A line that no longer reads (the list changed since the scan):
        // the sequences read so far stay, their bound flags are not taken.
        if (got != 3 && got != EOF) {
            print_error("Can't Parse datagrid file %s.", grid.c_str());
            seq = &sequences[0];
            return result;
        }
    }
    // A node counts as bound when its number is not 0 in at least one sequence.
    for (INT32 n = 0; n < node_nb; n++)
        for (INT32 q = 0; q < nb_sequence; q++)
            if (bind_table[static_cast<size_t>(q) * node_nb + n] != 0)
                bound[static_cast<size_t>(n)] = 1;
    seq = &sequences[0];
    return result;
}

// ------------------------------------------------------------ own text format

namespace {

// A name without an extension gets ".mocap.wux".
std::string wux_name(C_PCHAR name)
{
    if (fname::have_ext(name))
        return name;
    // The sixteen extra characters leave room for the ten of ".mocap.wux" and the terminator.
    std::string out(std::strlen(name) + 16, '\0');
    fname::add_ext(out.data(), name);
    out.resize(std::strlen(out.c_str()));
    return out;
}

}  // namespace

INT32 c_bdd_mocap::file_wux_read(C_PCHAR name, FLOAT32* position, INT32 first, INT32 last)
{
    const std::string full = wux_name(name);
    FILE* f = c_file::fopen_by_name(full.c_str(), "rt");
    if (f == nullptr) {
        print_error("Can't Open wux file %s.", full.c_str());
        return 0;
    }
    const INT32 r = file_wux_read_one(f, position, first, last);
    c_file::FCLOSE(f);
    return r;
}

INT32 c_bdd_mocap::file_wux_read_header(C_PCHAR name, INT32* nodes, INT32* first, INT32* last)
{
    if (name == nullptr || name[0] == 0)
        return -1;
    const std::string full = wux_name(name);
    FILE* f = c_file::fopen_by_name(full.c_str(), "rt");
    if (f == nullptr) {
        print_error("Can't Open wux file %s.", full.c_str());
        return -1;
    }
    const INT32 r = read_wux_header(f, nodes, first, last);
    if (r == 0)
        print_good_news("Counted a MoCap : start %d stop on %d node.", *first, *last);
    else
        print_error("Can't Open read header in file %s.", full.c_str());
    c_file::FCLOSE(f);
    return r;
}

// Passes over words until "frame_start", then expects the start, "frame_end", the end, "nodes" and
// the count in that order. The outputs are written on success alone, but from may already have
// been changed.
INT32 c_bdd_mocap::read_wux_header(FILE* f, INT32* nodes, INT32* first, INT32* last)
{
    char word[257];
    while (std::fscanf(f, "%256s", word) == 1) {
        if (strcasecmp(word, "frame_start") == 0) {
            INT32 a = 0, b = 0, n = 0;
            if (std::fscanf(f, " %d frame_end %d nodes %d", &a, &b, &n) != 3)
                return -1;
            *first = a;
            *last = b;
            *nodes = n;
            return 0;
        }
        if (strcasecmp(word, "origin") == 0) {
            // The first word after "origin" is read and dropped; the second names the source whose
            // axes file_wux_read_one will convert.
            if (std::fscanf(f, "%256s", word) != 1)
                continue;
            if (std::fscanf(f, "%256s", word) != 1)
                return -1;
            if (strcasecmp(word, "max") == 0)
                from = 1;
            else if (strcasecmp(word, "softimage") == 0)
                from = 2;
        }
    }
    return -1;
}

// Reads the node table into the current sequence's bind row, then the frames into position, which
// must have room for first to last inclusive. Returns 0 when that many frames were found, else -1.
INT32 c_bdd_mocap::file_wux_read_one(FILE* f, FLOAT32* position, INT32 first, INT32 last)
{
    INT32 spins[3] = {0, 0, 0};
    INT32 n_file = 0;
    auto failed = [] {
        ::print_error("pb reading wux mocap file");
        return -1;
    };
    // The keywords are searched in file order and each search moves the stream forward, so the
    // order of these tests can't be changed.
    if (!skip_to(f, "frame_start") || !skip_to(f, "frame_end") || !skip_to(f, "nodes") ||
        std::fscanf(f, " %d", &n_file) != 1)
        return failed();
    // Data lines per frame: the count noted by the scan, or the file's own when there is none, and
    // never more than the store has nodes.
    const INT32 lines = std::min(seq->nodes > 0 ? seq->nodes : n_file, node_nb);
    // The position of seq in the array is the row of bind_table to fill.
    const INT32 row = static_cast<INT32>(seq - sequences);
    for (INT32 k = 0; k < n_file; k++) {
        if (!skip_to(f, "node"))
            return failed();
        INT32 index = 0;
        char node_name[261];
        if (std::fscanf(f, "%d \"%260s", &index, node_name) != 2)
            return failed();
        // The format takes the opening quote and leaves the closing one at the end of the name,
        // where it is removed.
        const size_t len = std::strlen(node_name);
        if (len > 0 && node_name[len - 1] == '"')
            node_name[len - 1] = 0;
        if (index < 0 || index >= n_file) {
            print_error("%s() node index %d outside 0 .. %d: line refused", "c_bdd_mocap::file_wux_read_one", index,
                        n_file - 1);
            continue;
        }
        if (k >= node_nb) {
            print_error("%s() node line %d beyond the %d nodes of the store: refused", "c_bdd_mocap::file_wux_read_one",
                        k, node_nb);
            continue;
        }
        const bool camera = strncasecmp(node_name, "cam", 3) == 0;
        std::string base = node_name;
        INT32 number = 0;
        // A two-digit suffix after the first underscore is the bind number: "hip_02" gives base
        // "hip" and 2. A single character after the underscore leaves it at 0. Camera names are
        // looked up whole.
        if (!camera) {
            const size_t us = base.find('_');
            if (us != std::string::npos) {
                const char* d = node_name + us + 1;
                if (d[0] != 0 && d[1] != 0)
                    number = 10 * (d[0] - '0') + (d[1] - '0');
                base.resize(us);
            }
        }
        const INT32 bank_index = node_bank ? node_bank->find_item(base.c_str()) : -1;
        if (bank_index < 0) {
            debug_break("Bug in c_bdd_mocap::file_wux_read_one()");
            continue;
        }
        if (bank_index >= node_nb) {
            print_error("%s() bank index %d of %s at or above the %d nodes of the store: refused",
                        "c_bdd_mocap::file_wux_read_one", bank_index, node_name, node_nb);
            continue;
        }
        if (!camera) {
            // The column is the bank's index for the name, not the order of the line, so sequences
            // from different files share the same columns.
            const size_t at = static_cast<size_t>(row) * node_nb + static_cast<size_t>(bank_index);
            if (at < bind_table.size())
                bind_table[at] = number;
            if (number != 0)
                print_good_news("Non zero node %s", node_name);
        }
    }
    char line[WUX_LINE_MAX + 2];
    // Last frame read so far. Starting one below first means "none yet", which the test after the
    // loop compares with last.
    INT32 f_read = first - 1;
    INT32 f_number = first;
    for (; f_number <= last; f_number++) {
        // The number on the "frame" line must be there but is not compared: frames are placed in
        // the order they come.
        INT32 got_number = 0;
        if (!skip_to(f, "frame") || std::fscanf(f, "%d", &got_number) != 1)
            break;
        // The rest of the "frame" line.
        int c;
        // fgets below must start at the first node's line, so what remains of this line is
        // dropped, newline included.
        while ((c = std::fgetc(f)) != '\n' && c != EOF) {
        }
        // position is the start of the sequence's block: with first at 100, frame 103 is written
        // three frames into it.
        FLOAT32* frame = position + static_cast<size_t>(f_number - first) * static_cast<size_t>(floats_per_frame);
        // Defaults for channels that a line does not name: no rotation, no translation, scale 1.
        for (INT32 n = 0; n < n_file && n < node_nb; n++) {
            FLOAT32* r = frame + static_cast<size_t>(n) * stride;
            for (INT32 a = 0; a < 3; a++) {
                r[off_rot + a] = 0;
                r[off_tra + a] = 0;
                r[off_sca + a] = 1;
            }
        }
        for (INT32 n = 0; n < lines; n++) {
            if (!std::fgets(line, sizeof line, f))
                break;
            const size_t len = std::strlen(line);
            // A full buffer without a newline means that the line goes on. Its rest is dropped so
            // that the next fgets starts at the next node; this node keeps its defaults.
            if (len > WUX_LINE_MAX && line[len - 1] != '\n') {
                print_error("%s() data line of frame %d over %d characters: refused", "c_bdd_mocap::file_wux_read_one",
                            f_number, WUX_LINE_MAX);
                while ((c = std::fgetc(f)) != '\n' && c != EOF) {
                }
                continue;
            }
            FLOAT32* r = frame + static_cast<size_t>(n) * stride;
            // Words cut at every character below 33.
            std::vector<std::string> words;
            std::string w;
            // The loop includes the terminator, which is below 33 and so closes the last word of a
            // line without a newline.
            for (size_t i = 0; i <= len; i++) {
                const unsigned char ch = static_cast<unsigned char>(line[i]);
                if (ch < 33) {
                    if (!w.empty())
                        words.push_back(w);
                    w.clear();
                } else {
                    w += static_cast<char>(ch);
                }
            }
            // Words come in groups of a keyword and three numbers: "rot 0 90 0 tra 1 2 3" is two
            // groups. An incomplete group fails the whole file.
            for (size_t i = 0; i < words.size(); i += 4) {
                if (i + 3 >= words.size())
                    return failed();
                FLOAT32 v[3];
                for (INT32 a = 0; a < 3; a++) {
                    char* end = nullptr;
                    v[a] = std::strtof(words[i + 1 + a].c_str(), &end);
                    // strtof leaves end at the start when nothing was converted, which tells a
                    // word that is no number from a real 0.
                    if (end == words[i + 1 + a].c_str())
                        return failed();
                }
                std::string kind_word = words[i];
                for (char& ch : kind_word)
                    ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
                if (kind_word == "rot") {
                    // Degrees are stored as turns: 90 becomes 0.25.
                    constexpr FLOAT32 TURN = 1.0f / 360.0f;
                    for (INT32 a = 0; a < 3; a++)
                        r[off_rot + a] = v[a] * TURN;
                    // The first frame has no earlier one in this block; before it lies another
                    // sequence's data or the start of the store.
                    if (f_number > first) {
                        const FLOAT32* prev = r - floats_per_frame;
                        for (INT32 a = 0; a < 3; a++) {
                            // Keeps each angle within half a turn of the previous frame, so
                            // playback does not spin the long way round. From 0.49 to -0.49, d is
                            // -0.98, ceil(-1.48) is -1 and the angle becomes 0.51. The previous
                            // angle is already corrected, so full turns add up.
                            const FLOAT32 d = r[off_rot + a] - prev[off_rot + a];
                            if (d > 0.5f) {
                                r[off_rot + a] -= std::floor(d + 0.5f);
                                spins[a]++;
                            } else if (d < -0.5f) {
                                r[off_rot + a] -= std::ceil(d - 0.5f);
                                spins[a]++;
                            }
                        }
                    }
                } else if (kind_word == "tra" || kind_word == "sca") {
                    FLOAT32* out = r + (kind_word == "tra" ? off_tra : off_sca);
                    // The first origin has its second and third axes exchanged and one sign
                    // turned: translation 1 2 3 is stored as 1 3 -2. The second is copied as it
                    // is.
                    if (from == 1) {
                        out[0] = v[0];
                        out[1] = v[2];
                        out[2] = -v[1];
                    } else if (from == 2) {
                        std::copy(v, v + 3, out);
                    }
                }
            }
        }
        f_read = f_number;
    }
    // The loop stops early when a "frame" entry is missing, which leaves f_read short of last.
    if (f_read < last)
        return failed();
    print_good_news("Compensate %d times -> Spin %d %d %d", spins[0] + spins[1] + spins[2], spins[0], spins[1],
                    spins[2]);
    return 0;
}

// ------------------------------------------------------------ other kinds

INT32 c_bdd_mocap::load_data_from_filename(C_PCHAR name)
{
    return load_data_from_filename(name, 42);
}

// Chooses the loader by number: 42 for motion data, 57 for an actor, 41 for the base object's own
// file. Another number gives -10 and changes nothing.
INT32 c_bdd_mocap::load_data_from_filename(C_PCHAR name, INT32 data_kind)
{
    switch (data_kind) {
    case 42: {
        mocap_filename.set(name ? name : "");
        // A load asked for by name forgets the earlier failure, so that failure does not hold this
        // one back.
        load_failure.reset();
        const INT32 r = load_data_from_file(name);
        if (r == 0)
            fill_path_lengths();
        return r;
    }
    case 57:
        return load_actor(name);
    case 41:
        return c_obj_ui::load(name);
    default:
        return -10;
    }
}

// The argument is not used: the file is the one in mocap_filename, and nothing is read again while
// loaded is set.
INT32 c_bdd_mocap::load_data(C_PCHAR)
{
    if (loaded)
        return 0;
    const INT32 r = load_data_from_file(mocap_filename.c_str());
    if (r == 0)
        fill_path_lengths();
    return r;
}

void c_bdd_mocap::fill_path_lengths()
{
    // Bounded by both sizes, as the array can be shorter than the node count. node_path_length
    // numbers nodes from 1, hence n + 1.
    for (INT32 n = 0; n < node_nb && n < static_cast<INT32>(path_lengths.size()); n++)
        path_lengths[static_cast<size_t>(n)] = node_path_length(n + 1);
}

INT32 c_bdd_mocap::load_actor(C_PCHAR name)
{
    o_str full;
    if (name != nullptr && name[0] != 0) {
        expand(full, name);
        if (gypsy_skel == nullptr)
            print_error("No Skeleton for actor file %s", full.c_str());
    }
    print_error("Could not read MoCap actor %s.", name ? name : "");
    return 1024;
}

// Adds the distances between successive positions of a node and closes the path back to its start.
// Gives 0 without data, without translations or for a node outside 1 to node_nb.
FLOAT32 c_bdd_mocap::node_path_length(INT32 n) const
{
    if (!has_data || n < 1 || n > node_nb || off_tra < 0)
        return 0;
    auto at = [this, n](INT32 k) {
        INT32 f = frame_of_position(k);
        // A position that maps outside the store is measured on frame 0 instead of being read out
        // of bounds.
        if (f < 0 || f >= frames)
            f = 0;
        return store.data() + static_cast<size_t>(f) * floats_per_frame + static_cast<size_t>(n - 1) * stride + off_tra;
    };
    auto dist = [](const FLOAT32* a, const FLOAT32* b) {
        const FLOAT32 dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    };
    // Without a used frame every position is the sequence's first.
    const bool none_used = seq->used < 1;
    FLOAT32 len = 0;
    const FLOAT32* prev = at(0);
    // The last frame is left out of the path: with 5 frames it goes through positions 0, 1, 2, 3
    // and back to 0.
    for (INT32 k = 1; k <= sequences[0].frames - 2; k++) {
        if (none_used)
            debug_break("we should pass by here");
        const FLOAT32* p = at(k);
        len += dist(prev, p);
        prev = p;
    }
    return len + dist(prev, at(0));
}

// Measures the segments on the frame of position 0 and divides them by the longest, so that
// random_segment can use them as chances. Lengths 0.2 and 0.5 become 0.4 and 1.
void c_bdd_mocap::compute_segment_lengths()
{
    if (segments.count <= 0)
        return;
    segment_len_default_used = draw_segment_len_default;
    if (store.empty() || off_tra < 0)
        return;
    if (seq->used < 1)
        debug_break("we should pass by here");
    INT32 f = frame_of_position(0);
    if (f < 0 || f >= frames)
        f = 0;
    const FLOAT32* frame = store.data() + static_cast<size_t>(f) * floats_per_frame;
    FLOAT32 longest = 0;
    for (INT32 k = 0; k < segments.count; k++) {
        const INT32 a = segments.pairs[k][0], b = segments.pairs[k][1];
        if (a < 0 || b < 0)
            continue;
        const FLOAT32* p = frame + static_cast<size_t>(node_index(a)) * stride + off_tra;
        const FLOAT32* q = frame + static_cast<size_t>(node_index(b)) * stride + off_tra;
        const FLOAT32 dx = q[0] - p[0], dy = q[1] - p[1], dz = q[2] - p[2];
        FLOAT32 len = std::sqrt(dx * dx + dy * dy + dz * dz);
        // Two nodes at the same place would give a chance of almost nothing, so such a segment
        // takes the default length instead.
        if (len == 0)
            len = segment_len_default_used;
        segments.lengths[k] = len;
        longest = std::max(longest, len);
    }
    // The test avoids a division by zero when no segment has a length.
    if (longest > 0)
        for (INT32 k = 0; k < segments.count; k++)
            segments.lengths[k] /= longest;
}

// ------------------------------------------------------------ segments and emission

namespace {

// The emitters' random source, shared by every module.
c_rand_lin& emission_rand()
{
    // One generator with a fixed seed serves all modules, so an extra draw anywhere shifts the
    // values that follow for the others.
    static c_rand_lin rand(8);
    return rand;
}

FLOAT32 uniform()
{
    // Scales by 2 to the power -32, in double so that the product keeps the generator's bits until
    // the last cast: 2147483648 gives 0.5.
    return static_cast<FLOAT32>(static_cast<FLOAT64>(emission_rand().next()) * (1.0 / 4294967296.0));
}

}  // namespace

// Segments are numbered from 1. The ends are zeroed first, so a number out of range, or a segment
// whose two nodes are the same, gives two zero points.
void c_bdd_mocap::get_segment(FLOAT32* start, FLOAT32* end, INT32 k)
{
    for (INT32 a = 0; a < 3; a++)
        start[a] = end[a] = 0;
    if (k < 1 || k > segments.count)
        return;
    const INT32 a = segments.pairs[k - 1][0], b = segments.pairs[k - 1][1];
    if (a == b)
        return;
    get_node_point(a, start);
    get_node_point(b, end);
}

// Finds the frame for the time, takes both nodes of segment k in it and returns the point at
// fraction u between them, scaled and moved by the module. Zero is returned without data.
void c_bdd_mocap::segment_point_at(FLOAT32* out, FLOAT32 time, INT32 k, FLOAT32 u) const
{
    out[0] = out[1] = out[2] = 0;
    if (!has_data || store.empty() || off_tra < 0)
        return;
    // A segment number out of range falls back on node 1 for both ends, so the result is that
    // node's place whatever u is.
    INT32 na = 1, nb = 1;
    if (k >= 1 && k <= segments.count) {
        na = segments.pairs[k - 1][0];
        nb = segments.pairs[k - 1][1];
    }
    const FLOAT32 factor = eff_time_factor != 0 ? eff_time_factor : 1.f;
    // Time becomes a whole number of frames: at 25 per second with factor 1, time 2 is position
    // 50. A factor of 0 counts as 1 to avoid the division.
    const INT32 p = static_cast<INT32>(std::fabs(frame_by_sec) * time / factor);
    const FLOAT32* a = nullptr;
    const FLOAT32* b = nullptr;
    FLOAT32 t = 0;
    if (live) {
        a = buffers.data() + floats_per_frame;
        b = a + floats_per_frame;
        t = static_cast<FLOAT32>(p);
    } else {
        const INT32 used = seq->used;
        // Wraps the position into the used frames: 50 with 40 used is 10. The remainder of a
        // negative number is negative in C++, so -3 is brought up to 37.
        INT32 pos = used > 0 ? p % used : 0;
        if (pos < 0)
            pos += used;
        INT32 fa = frame_of_position(pos);
        // A sequence that does not loop holds the position before its last one: with 40 used,
        // position 39 takes the frame of 38.
        if (!seq->loop && used > 1 && pos == used - 1)
            fa = frame_of_position(pos - 1);
        // Both pointers name the same frame, so the blend below changes nothing for stored data.
        a = b = store.data() + static_cast<size_t>(fa) * floats_per_frame;
    }
    FLOAT32 s[3], e[3];
    for (INT32 i = 0; i < 3; i++) {
        const FLOAT32* ra = a + static_cast<size_t>(node_index(na)) * stride + off_tra;
        const FLOAT32* rb = b + static_cast<size_t>(node_index(na)) * stride + off_tra;
        const FLOAT32* qa = a + static_cast<size_t>(node_index(nb)) * stride + off_tra;
        const FLOAT32* qb = b + static_cast<size_t>(node_index(nb)) * stride + off_tra;
        s[i] = ra[i] + (rb[i] - ra[i]) * t;
        e[i] = qa[i] + (qb[i] - qa[i]) * t;
        // First along the segment, then scale, then origin: from 2 to 6 with u 0.25 is 3, and
        // scale 2 with origin 1 gives 7.
        out[i] = (s[i] + (e[i] - s[i]) * u) * scale_vec[i] + origin_vec[i];
    }
}

// Picks segments evenly and accepts one with a chance equal to its relative length, so that long
// segments get more points. The eleventh pick is taken untested, which bounds the loop.
INT32 c_bdd_mocap::random_segment() const
{
    if (only_hands_for_other)
        return uniform() > 0.5f ? 5 : 9;
    INT32 k = draw_segment_start;
    for (INT32 i = 0; i < 11; i++) {
        // Adding 0.99999 before the cast gives the last segment its full share without passing it:
        // from 1 to 19, a draw of 0.5 gives 10 and a draw of 1 still gives 19.
        k = static_cast<INT32>(static_cast<FLOAT32>(draw_segment_start) +
                               uniform() * (static_cast<FLOAT32>(draw_segment_end - draw_segment_start) + 0.99999f));
        if (i == 10)
            break;
        const FLOAT32 r = uniform();
        // A number outside the table has length 0 and is almost always drawn again. The longest
        // segment has length 1 and is accepted at once.
        const FLOAT32 len = k >= 1 && k <= segments.count ? segments.lengths[k - 1] : 0.f;
        if (r <= len)
            break;
    }
    return k;
}

bool c_bdd_mocap::get_random_point(FLOAT32* xyz, FLOAT32 time)
{
    xyz[0] = xyz[1] = xyz[2] = 0;
    if (!has_data || store.empty() || off_tra < 0)
        return false;
    // The fraction is drawn before the segment.
    const FLOAT32 u = uniform();
    segment_point_at(xyz, time, random_segment(), u);
    return true;
}

// Takes the same point of the same segment one frame apart and turns the difference into a speed.
// Returns false with both vectors zero when fewer than two frames are filled or there is no data.
bool c_bdd_mocap::get_random_point_and_velocity(FLOAT32* xyz, FLOAT32* velocity, FLOAT32 time)
{
    for (INT32 a = 0; a < 3; a++)
        xyz[a] = velocity[a] = 0;
    if (filled < 2 || !has_data || store.empty() || off_tra < 0)
        return false;
    const FLOAT32 u = uniform();
    // k and u are drawn once and kept for both samples; a second draw would measure the distance
    // between two unrelated points.
    const INT32 k = random_segment();
    segment_point_at(xyz, time, k, u);
    FLOAT32 next[3];
    // The time that advances segment_point_at by one position: at 25 per second with factor 2 it
    // is 0.08, and 25 * 0.08 / 2 = 1. A rate of 0 gives no step and so no velocity.
    const FLOAT32 one_frame = frame_by_sec != 0 ? (eff_time_factor != 0 ? eff_time_factor : 1.f) / std::fabs(frame_by_sec) : 0;
    segment_point_at(next, time + one_frame, k, u);
    // Distance per frame times frames per second: 0.02 at 25 is 0.5. A negative rate turns the
    // sign, as the motion then runs backwards.
    for (INT32 a = 0; a < 3; a++)
        velocity[a] = (next[a] - xyz[a]) * frame_by_sec;
    return true;
}

bool c_bdd_mocap::get_random_point_and_speed(FLOAT32* xyz, FLOAT32* speed, FLOAT32 offset)
{
    // Turns the current frame into seconds. The factor applied in the next line is divided out
    // again by segment_point_at: frame 50 at 25 per second with factor 2 is time 4 and position 50
    // again.
    const FLOAT32 t = frame_by_sec != 0 ? frame_cur / frame_by_sec : 0;
    return get_random_point_and_velocity(xyz, speed, (t + offset) * eff_time_factor);
}

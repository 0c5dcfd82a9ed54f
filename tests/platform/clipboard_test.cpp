/*
 * Checks the system clipboard layer against a peer that plays another program on the X server. The
 * first test has the layer own the text and the peer read it; the later ones mostly turn this
 * round, with the peer owning the selection and the layer reading. Text crosses the layer as
 * UTF-8, and each read is judged by its status code and by what it leaves in the output string.
 * The selection is state shared by both sides, so each step depends on who took it last.
 */
#include "platform/clipboard_peer.h"

TEST_F(SystemClipboard, OtherProgramsReadTheTextInEachForm)
{
    const std::string text = "caf\xC3\xA9 \xE2\x82\xAC";  // café €
    ASSERT_EQ(system_clipboard_set_text(text.data(), (int)text.size()), CLIPBOARD_OK);
    EXPECT_TRUE(system_clipboard_is_owner());
    // The server is asked as well, over the peer's connection, so ownership does not rest on the
    // layer's own word.
    EXPECT_EQ(XGetSelectionOwner(peer->display, peer->clipboard) != None, true);

    selection_data targets = peer->read(peer->targets);
    ASSERT_TRUE(targets.answered);
    EXPECT_EQ(targets.type, XA_ATOM);
    EXPECT_NE(std::find(targets.atoms.begin(), targets.atoms.end(), peer->utf8), targets.atoms.end());
    EXPECT_NE(std::find(targets.atoms.begin(), targets.atoms.end(), (Atom)XA_STRING), targets.atoms.end());

    selection_data utf8 = peer->read(peer->utf8);
    ASSERT_TRUE(utf8.answered);
    EXPECT_EQ(utf8.type, peer->utf8);
    EXPECT_EQ(utf8.bytes, text);

    // STRING is Latin-1: é is one byte, the euro sign has no Latin-1 form.
    selection_data latin1 = peer->read(XA_STRING);
    ASSERT_TRUE(latin1.answered);
    // Nine UTF-8 bytes become six here: the two bytes of é shrink to E9 and the three of the euro
    // sign to one question mark.
    EXPECT_EQ(latin1.bytes, "caf\xE9 ?");

    // Targets the layer doesn't offer are refused.
    selection_data image = peer->read(peer->png);
    EXPECT_FALSE(image.answered);
}

TEST_F(SystemClipboard, OwnTextComesBackThroughTheSelection)
{
    const struct {
        std::string text;
        std::string back;
    } cases[] = {
        {"abc", "abc"},
        {"", ""},
        {std::string("cut\0here", 8), "cut"},
        {std::string(100000, 'x'), std::string(100000, 'x')},
    };
    for (const auto& row : cases) {
        ASSERT_EQ(system_clipboard_set_text(row.text.data(), (int)row.text.size()), CLIPBOARD_OK);
        // The old content shows that the empty row really writes its result: owned but empty text
        // is CLIPBOARD_OK with "", not CLIPBOARD_NO_TEXT.
        std::string out = "stale";
        EXPECT_EQ(system_clipboard_get_text(out), CLIPBOARD_OK) << row.text.size();
        EXPECT_EQ(out, row.back);
    }
}

TEST_F(SystemClipboard, TextOfAnotherProgramComesBackInUtf8)
{
    // The layer owns the selection first, so the first row sees ownership pass to the peer.
    ASSERT_EQ(system_clipboard_set_text("mine", 4), CLIPBOARD_OK);
    const struct {
        bool utf8;
        bool latin1;
        std::string bytes;
        std::string expected;
    } cases[] = {
        {true, true, "na\xC3\xAFve caf\xC3\xA9", "na\xC3\xAFve caf\xC3\xA9"},
        {false, true, "na\xEFve caf\xE9", "na\xC3\xAFve caf\xC3\xA9"},
        {true, false, "plain", "plain"},
    };
    for (const auto& row : cases) {
        // The middle row offers STRING alone, so the layer must convert: the byte E9 comes back as
        // C3 A9 and EF as C3 AF.
        std::vector<Atom> offered;
        if (row.utf8)
            offered.push_back(peer->utf8);
        if (row.latin1)
            offered.push_back(XA_STRING);
        // With both offered, the peer's UTF-8 answer is what arrives.
        peer->own(offered, row.bytes);
        EXPECT_TRUE(wait_not_owner());
        EXPECT_EQ(system_clipboard_has_text(), CLIPBOARD_OK);
        std::string out;
        EXPECT_EQ(system_clipboard_get_text(out), CLIPBOARD_OK);
        EXPECT_EQ(out, row.expected);
        peer->stop_serving();
    }
}

TEST_F(SystemClipboard, LargeTextInPiecesIsGathered)
{
    std::string text;
    // The lines add up to 48890 bytes, which is twelve pieces of at most 4096.
    for (int i = 0; i < 5000; i++)
        text += "line " + std::to_string(i) + "\n";
    peer->own({peer->utf8}, text, false, true, 4096);
    std::string out;
    EXPECT_EQ(system_clipboard_get_text(out), CLIPBOARD_OK);
    EXPECT_EQ(out.size(), text.size());
    EXPECT_TRUE(out == text);
}

TEST_F(SystemClipboard, TextInPiecesPastTheLimitIsRefused)
{
    // The owner could send pieces without end: one byte past the limit ends
    // the transfer.
    const std::string text((size_t)CLIPBOARD_TEXT_MAX + 1, 'x');
    peer->own({peer->utf8}, text, false, true, 1 << 20);
    std::string out = "before";
    EXPECT_EQ(system_clipboard_get_text(out), CLIPBOARD_TOO_LARGE);
    EXPECT_TRUE(out.empty());
}

TEST_F(SystemClipboard, NoTextNoOwnerAndSilentOwners)
{
    // An owner that offers no text form.
    peer->own({peer->png}, "\x89PNG");
    std::string out = "stale";
    EXPECT_EQ(system_clipboard_has_text(), CLIPBOARD_NO_TEXT);
    EXPECT_EQ(system_clipboard_get_text(out), CLIPBOARD_NO_TEXT);
    EXPECT_EQ(out, "");
    peer->stop_serving();

    // Nobody owns the selection.
    XSetSelectionOwner(peer->display, peer->clipboard, None, CurrentTime);
    // XSync returns once the server has handled the request, so the read below finds no owner.
    XSync(peer->display, False);
    EXPECT_EQ(system_clipboard_get_text(out), CLIPBOARD_NO_TEXT);

    // An owner that never answers: the wait ends.
    peer->own({peer->utf8}, "never", true);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(system_clipboard_get_text(out), CLIPBOARD_FAILED);
    auto waited = std::chrono::steady_clock::now() - start;
    // The lower bound shows that the failure came from waiting, with 50 ms of slack; the upper one
    // leaves room for a slow machine.
    EXPECT_GE(waited, std::chrono::milliseconds(CLIPBOARD_TIMEOUT_MS - 50));
    EXPECT_LT(waited, std::chrono::milliseconds(4 * CLIPBOARD_TIMEOUT_MS));
}

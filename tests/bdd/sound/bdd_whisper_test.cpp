// The speech-to-text module: its own operation, reached through the module,
// does nothing and a derived class can take it over.
#include <gtest/gtest.h>

#include "bdd/sound/sound_modules.h"
#include "object/object_model_fixture.h"

namespace {

class BddWhisper : public ::testing::Test {
protected:
    void SetUp() override { object_model_start(); }
    void TearDown() override { object_model_stop(); }
};

// A module that counts the calls of the operation it takes over.
class counting_whisper : public c_bdd_whisper {
public:
    INT32 heard = 0;
    void listen() override { ++heard; }
};

TEST_F(BddWhisper, ListenDoesNothingAndCanBeTakenOver)
{
    c_bdd_whisper module;
    c_bdd_whisper& plain = module;
    plain.listen();
    EXPECT_STREQ(module.get_class_name(), "bdd_whisper");

    counting_whisper counting;
    c_bdd_whisper& as_module = counting;
    as_module.listen();
    as_module.listen();
    EXPECT_EQ(counting.heard, 2);
}

}  // namespace

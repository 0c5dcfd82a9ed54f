// The noise tools: the curve export's text against rows written by hand,
// its round trip from a uniform histogram, the open failure, and the
// histogram sampler's counts.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/mem.h"
#include "base/print_probe.h"
#include "math/fn1d.h"
#include "math/noise.h"
#include "math/noise_tools.h"

namespace {

std::string read_all(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The values of an exported table, in order.
std::vector<double> values_of(const std::string& text)
{
    std::vector<double> out;
    const size_t open = text.find("{\n");
    std::istringstream in(text.substr(open + 2));
    std::string cell;
    while (std::getline(in, cell, ',')) {
        if (cell.find('}') != std::string::npos)
            break;
        out.push_back(std::stod(cell));
    }
    return out;
}

class NoiseTools : public ::testing::Test {
protected:
    std::string path = "noise_tools_test_" + std::to_string(getpid()) + ".txt";
    c_fn1d_periodic_turb_dist& t = turb_dist();
    INT32 saved_size = t.size;

    // A histogram of n bins set to the same count.
    void histogram(INT32 n, FLOAT32 count)
    {
        t.size = n;
        ASSERT_TRUE(t.samples_alloc());
        for (INT32 i = 0; i <= n; i++)
            t.samples[i] = count;
    }
    void TearDown() override
    {
        std::remove(path.c_str());
        mem::free_aligned(t.samples, "NoiseTools");
        t.samples = nullptr;
        t.size = saved_size;
    }
};

// An all-zero histogram: 0 first, then 1 for the other 4095 rows, eight a
// line, every value followed by a comma.
TEST_F(NoiseTools, ExportOfEmptyHistogramMatchesHandWrittenText)
{
    histogram(1048576, 0);
    testing::internal::CaptureStdout();
    noise_curve_export(path.c_str());
    const std::string search = testing::internal::GetCapturedStdout();
    std::string want = "#define\tNOISE_TCURVE_SAMPLE_NB\t4096\nREAL\tcurve_sample[NOISE_TCURVE_SAMPLE_NB]=\n{\n";
    want += "0.000000,\t";
    for (int i = 1; i < 4096; i++)
        want += (i % 8 == 7) ? "1.000000,\n" : "1.000000,\t";
    want += "};\n\n";
    EXPECT_EQ(read_all(path), want);
    // One search that runs off the end and prints 1 once.
    EXPECT_EQ(search, "_target : 64 :,1.000000\n");
}

// 4 counts in each of the 1048576 bins: quantile k lies at (k + 1) / 65536,
// and the export gives back the identity row by row.
TEST_F(NoiseTools, UniformHistogramExportsTheIdentity)
{
    histogram(1048576, 4);
    noise_curve_export(path.c_str());
    const std::vector<double> v = values_of(read_all(path));
    ASSERT_EQ(v.size(), 4096u);
    for (int i = 0; i < 4096; i++)
        ASSERT_NEAR(v[static_cast<size_t>(i)], i / 4096.0, 6e-7) << i;  // printed with six decimals
}

TEST_F(NoiseTools, EmptyNameAndUnopenableFile)
{
    print_probe probe;
    noise_curve_export("");
    noise_curve_export(nullptr);
    EXPECT_TRUE(probe.quiet());
    noise_curve_export("/proc/no_such_dir/curve.h");
    EXPECT_EQ(probe.count("Can't open _file : /proc/no_such_dir/curve.h"), 1);
}

// Every sampled point lies in [-50, 50]^3 and lands in a bin: the counts add
// up to the number of points, over the middle of the curve.
TEST_F(NoiseTools, HistogramCountsEveryPoint)
{
    turb_dist_build_histogram();
    ASSERT_NE(t.samples, nullptr);
    double total = 0, below = 0;
    for (INT32 i = 0; i < t.size; i++) {
        total += t.samples[i];
        if (i < t.size / 2)
            below += t.samples[i];
    }
    EXPECT_EQ(t.samples[t.size], 0.0f);
    EXPECT_GT(total, 4194304 * 0.99);
    EXPECT_LE(total, 4194304);
    EXPECT_GT(below / total, 0.3);
    EXPECT_LT(below / total, 0.7);
}

TEST_F(NoiseTools, NoSamplesReportsAndBinsNothing)
{
    t.size = 0;
    print_probe probe;
    turb_dist_build_histogram();
    EXPECT_EQ(probe.count("Bug in c_fn1d_periodic_table::samples_alloc()"), 1);
    ASSERT_NE(t.samples, nullptr);
    EXPECT_EQ(t.samples[0], 0.0f);
}

}  // namespace

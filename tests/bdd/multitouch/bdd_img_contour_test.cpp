// The contour module: its table, the blobs it finds in a grey bank image
// (box, area, outline, threshold, polygon, rotated box, filters), the
// destination blob module found by name and class, and the transfer.
#include <gtest/gtest.h>

#include <cstring>
#include <opencv2/core.hpp>

#include "base/print_probe.h"
#include "bdd/image/image_module_fixture.h"
#include "bdd/multitouch/bdd_blob_tracking.h"
#include "bdd/multitouch/bdd_img_contour.h"
#include "bdd/point/bdd_blob.h"

namespace {

// Builds tiny images with known pixels, runs the contour module on them and checks the blobs
// against values worked out by hand. A test fills bank slot 0, sets fields on the module made by
// the fixture, calls update() and reads blobs_kept and the counters. Positions are fractions of
// the image with 0 at its centre, so in the 10 x 10 image one pixel is 0.1. The module skips an
// image whose change id it has already seen, so a test that changes settings between updates must
// renew that id first.
class Contour : public image_module_test {
protected:
    // An active contour module under the root reading slot 0.
    c_bdd_img_contour* make()
    {
        auto* m = c_obj_ui::obj_new<c_bdd_img_contour>(c_root::root);
        m->_active = 1;
        m->image_src = 0;
        m->image_dst_base = 1;
        return m;
    }
    // 10 x 10 black with a 4 x 3 block of 200 at column 2, row 3.
    void put_block()
    {
        cv::Mat m(10, 10, CV_8UC1, cv::Scalar(0));
        // cv::Rect takes x, y, width, height, so the block covers columns 2 to 5 and rows 3 to 5.
        m(cv::Rect(2, 3, 4, 3)).setTo(200);
        put(0, m, qvk::RED_INT8);
    }
    void put_again()
    {
        c_img_2d* image = bank->get_img(0);
        // A new id on unchanged pixels is enough to make the next update() search the image again.
        id_unique::positif_32(&image->unique_id);
    }
};

}  // namespace

TEST_F(Contour, TableAndStartValues)
{
    c_bdd_img_contour* m = make();
    // The checks below go by index, so a parameter inserted or moved in the table shifts them;
    // with 89 entries the last index is 88.
    ASSERT_EQ(m->_params.nb, 89);
    EXPECT_STREQ(m->_params.get_param(27)->get_name(), "Bdd_ui_pref->");
    EXPECT_STREQ(m->_params.get_param(59)->get_name(), "\"use_model\"");
    EXPECT_STREQ(m->_params.get_param(88)->get_name(), "transfer_size_factor");
    EXPECT_TRUE(m->mono);
    EXPECT_EQ(m->contour_mode, 1);
    EXPECT_EQ(m->contour_dst, -1);
    EXPECT_TRUE(m->contour_dst_clear);
    EXPECT_FLOAT_EQ(m->fiducial_size_min, 200);
    // The table's defaults differ from the constructor's values: contour_mode goes from 1 to 0
    // here.
    m->param_set_to_def();
    EXPECT_TRUE(m->mono) << "mono stays on and locked";
    EXPECT_EQ(m->contour_mode, 0);
    EXPECT_EQ(m->blob_point_nb_max, 12);
    m->param_attach();
    m->contour_dst = -1;
    char buffer[128] = {};
    char* cursor = buffer;
    // The value -1 is expected to be saved as the word "base", not as a number.
    ASSERT_TRUE(m->_params.get_param(29)->save_fprint(&cursor, buffer + sizeof(buffer)));
    EXPECT_NE(std::strstr(buffer, "\"base\""), nullptr) << buffer;
}

TEST_F(Contour, BlockGivesOneMeasuredBlob)
{
    IMAGE_MODULE_GL_OR_SKIP();
    put_block();
    c_bdd_img_contour* m = make();
    m->update();
    ASSERT_TRUE(m->new_frame);
    EXPECT_EQ(c_bdd_img_contour::current, m);
    ASSERT_EQ(m->blobs_kept.size(), 1u);
    const c_blob& b = m->blobs_kept[0];
    EXPECT_TRUE(b.valid);
    // Whole pixels are counted, 4 x 3 = 12. The box runs from the left edge of column 2 to the
    // right edge of column 5: x_min = 2/10 - 0.5 = -0.3, x_max = 6/10 - 0.5 = 0.1, centre -0.1.
    EXPECT_FLOAT_EQ(b.area, 12);
    EXPECT_NEAR(b.x, -0.1f, 1e-6);
    EXPECT_NEAR(b.y, -0.05f, 1e-6);
    EXPECT_NEAR(b.x_min, -0.3f, 1e-6);
    EXPECT_NEAR(b.x_max, 0.1f, 1e-6);
    // The block has 10 border pixels, and the kept outline holds one fewer.
    EXPECT_EQ(b.contour.points.size(), 9u);
    // The record's source values and tag are left 0.
    EXPECT_EQ(b.extra_a, 0.f);
    EXPECT_EQ(b.extra_b, 0);
    EXPECT_EQ(b.fiducial, 0);
    EXPECT_EQ(m->contour_nb, 1);
    EXPECT_EQ(m->contour_point_nb, 9);
    // The same image again is no new frame: the blobs stay.
    m->update();
    EXPECT_FALSE(m->new_frame);
    EXPECT_EQ(m->blobs_kept.size(), 1u);
}

TEST_F(Contour, ThresholdPolygonAndRotatedBox)
{
    IMAGE_MODULE_GL_OR_SKIP();
    put_block();
    c_bdd_img_contour* m = make();
    // 0.78125 x 256 = 200, and a pixel equal to the level is dropped as well.
    m->threshold = 0.78125f;  // level 200: the block goes
    m->update();
    EXPECT_EQ(m->contour_nb, 0);
    // at() takes row then column, so this pixel lies inside the block; thresholding must not write
    // into the bank's own pixels.
    EXPECT_EQ(get(0, CV_8UC1).at<UINT8>(4, 3), 200) << "the bank image is left as it was";
    m->threshold = 0;
    m->polygon_approximation = true;
    put_again();
    m->update();
    ASSERT_EQ(m->blobs_kept.size(), 1u);
    // A rectangle reduces to four corners, of which three are kept, again one fewer.
    EXPECT_EQ(m->blobs_kept[0].contour.points.size(), 3u);
    m->bounding_find_angle = true;
    put_again();
    m->update();
    ASSERT_EQ(m->blobs_kept.size(), 1u);
    const c_blob& b = m->blobs_kept[0];
    // OpenCV gives the upright block's pixel centres as 2 x 3 at 90 degrees.
    EXPECT_FLOAT_EQ(b.area, 6);
    EXPECT_NEAR(b.angle, 0, 1e-6);
    EXPECT_NEAR(b.x, -0.1f, 1e-6);
    // The extents follow the rotated box's own 2 x 3 with one pixel added to each side: 3/10 = 0.3
    // and 4/10 = 0.4. The upright box of the same block measures 0.4 by 0.3.
    EXPECT_NEAR(b.x_max - b.x_min, 0.3f, 1e-6);
    EXPECT_NEAR(b.y_max - b.y_min, 0.4f, 1e-6);
}

TEST_F(Contour, FiltersSendRefusedBlobsToTheDiscarded)
{
    IMAGE_MODULE_GL_OR_SKIP();
    put_block();
    c_bdd_img_contour* m = make();
    struct filter_case {
        C_PCHAR what;
        bool area, point_nb, draw_discarded;
        FLOAT32 a_min, a_max;
        INT32 kept, discarded;
    };
    // The block's area is 12, so bounds of 20 and 10 accept it in either order, while 13 to 40
    // refuses it. A blob refused for its area is counted as discarded even without drawing; one
    // refused for its point count is counted only when contour_draw_discarded is on.
    const filter_case cases[] = {
        {"area inside, bounds reversed", true, false, false, 20, 10, 1, 0},
        {"area outside", true, false, false, 13, 40, 0, 1},
        {"point count refused, dropped", false, true, false, 0, 0, 0, 0},
        {"point count refused, kept for drawing", false, true, true, 0, 0, 0, 1},
    };
    for (const filter_case& c : cases) {
        // One module serves all the cases, so each pass sets every filter field again and nothing
        // carries over from the case before.
        m->blob_area_filter = c.area;
        m->blob_area_min = c.a_min;
        m->blob_area_max = c.a_max;
        m->blob_point_nb_filter = c.point_nb;  // 1 .. 10 points: the 10-point outline passes, so ask 1 .. 9
        m->blob_point_nb_max = 9;
        m->contour_draw_discarded = c.draw_discarded;
        put_again();
        m->update();
        EXPECT_EQ(m->contour_nb, c.kept) << c.what;
        EXPECT_EQ(m->contour_discarded_nb, c.discarded) << c.what;
    }
}

TEST_F(Contour, DestinationByNameAndClassFollowsARename)
{
    IMAGE_MODULE_GL_OR_SKIP();
    put_block();
    c_bdd_img_contour* m = make();
    auto* tracking = c_obj_ui::obj_new<c_bdd_blob_tracking>(c_root::root);
    // Shares the wanted name but has another class, so a search by name alone could pick it.
    tracking->_name_symbo.set("dst");
    auto* first = c_obj_ui::obj_new<c_bdd_blob>(c_root::root);
    first->_name_symbo.set("dst");
    auto* second = c_obj_ui::obj_new<c_bdd_blob>(c_root::root);
    second->_name_symbo.set("other");
    m->transfer_bdd_target.set("dst");
    // Shifts the transferred x by 1: -0.1 + 1 = 0.9, as checked below.
    m->transfer_center[0] = 1;
    m->update();
    EXPECT_EQ(m->transfer_target(), first);
    // The contour module registers itself as a source of the destination; the blobs are checked
    // after the destination's own update.
    ASSERT_EQ(first->get_sources().count(m), 1u);
    first->update();
    ASSERT_EQ(first->blobs.size(), 1u);
    EXPECT_NEAR(first->blobs[0].x, 0.9f, 1e-6);
    EXPECT_EQ(first->blobs[0].contour.points.size(), 9u) << "the outline goes with the blob";
    // Renamed: the next update takes the new match.
    first->_name_symbo.set("old");
    second->_name_symbo.set("dst");
    // The image has not changed, so this shows that the destination is looked up even when there
    // is no new frame.
    m->update();
    EXPECT_EQ(m->transfer_target(), second);
    EXPECT_EQ(second->get_sources().count(m), 1u);
    // The destination goes away: no pointer is left behind.
    delete second;
    // Checked before any further update: the lookup itself must notice that the object is gone.
    EXPECT_EQ(m->transfer_target(), nullptr);
    m->transfer_bdd_target.set("");
    m->update();
    EXPECT_EQ(m->transfer_target_ref, 0u);
}

TEST_F(Contour, PointsOfTheOutlines)
{
    IMAGE_MODULE_GL_OR_SKIP();
    put_block();
    c_bdd_img_contour* m = make();
    m->update();
    ASSERT_EQ(m->get_point_nb(), 9);
    // Three floats a point for 9 points; the fill of 5 shows that z is really written as 0.
    std::vector<FLOAT32> xyz(27, 5);
    EXPECT_TRUE(m->copy_points(xyz.data(), 9));
    EXPECT_EQ(xyz[2], 0);
    EXPECT_NEAR(xyz[0], m->blobs_kept[0].contour.points[0].x, 1e-7);
    std::vector<FLOAT32> more(30, 5);
    // Asking for 10 points when 9 exist is refused as a whole, and the buffer keeps its 5s.
    EXPECT_FALSE(m->copy_points(more.data(), 10));
    EXPECT_EQ(more[0], 5);
}

TEST_F(Contour, TrackingTakesTheContourBlobs)
{
    IMAGE_MODULE_GL_OR_SKIP();
    put_block();
    c_bdd_img_contour* m = make();
    auto* tracking = c_obj_ui::obj_new<c_bdd_blob_tracking>(c_root::root);
    tracking->_active = 1;
    // The contour module goes first, since the tracking reads the blobs this update leaves.
    m->update();
    tracking->update();
    ASSERT_EQ(tracking->blob_nb, 1);
    EXPECT_EQ(tracking->touch_event_nb, 1);
    EXPECT_EQ(tracking->touch_id[0], 1);
    // No new image: the tracking keeps its frame and its events.
    m->update();
    tracking->update();
    EXPECT_EQ(tracking->touch_event_nb, 1);
}

TEST_F(Contour, BandCentreFromTheLowestRows)
{
    IMAGE_MODULE_GL_OR_SKIP();
    put_block();
    c_bdd_img_contour* m = make();
    m->bounding_find_y_max = true;
    m->contour_wanted = false;
    // Rows are 0.1 apart, so a band of 0.05 takes in the lowest row and not the one above it.
    m->bounding_find_y_max_distance = 0.05f;
    m->update();
    ASSERT_EQ(m->blobs_kept.size(), 1u);
    // Row 5 alone: (5 + 0.5) / 10 - 0.5; the box stays.
    EXPECT_NEAR(m->blobs_kept[0].y, 0.05f, 1e-6);
    // The top edge of row 3, 3/10 - 0.5 = -0.2: the band moves the centre, not the box.
    EXPECT_NEAR(m->blobs_kept[0].y_min, -0.2f, 1e-6);
}

TEST_F(Contour, DrawingPublishedAndWrongType)
{
    IMAGE_MODULE_GL_OR_SKIP();
    put_block();
    c_bdd_img_contour* m = make();
    m->draw_in_texture = true;
    m->update();
    EXPECT_EQ(m->contour_nb, 1);
    // Slot 1 is the image_dst_base set in make(), and the drawing takes the size of the source.
    const cv::Mat drawn = get(1, CV_8UC1);
    ASSERT_EQ(drawn.cols, 10);
    ASSERT_EQ(drawn.rows, 10);
    // Cleared, then the outline in the first channel of (0, 255, 0): black.
    EXPECT_EQ(cv::countNonZero(drawn), 0);
    // A 16-bit working image is refused, the lists emptied.
    cv::Mat wide(10, 10, CV_16UC1, cv::Scalar(0));
    wide(cv::Rect(2, 3, 4, 3)).setTo(50000);
    put(0, wide, qvk::RED_INT16);
    // Must exist before the update whose message it is to catch.
    print_probe probe;
    m->update();
    EXPECT_TRUE(probe.has("c_bdd_img_contour::find_blob_contour() only support CV_8UC1 type (8bits)"));
    // The update before left one blob, so a zero here shows that the refusal clears old results.
    EXPECT_EQ(m->contour_nb, 0);
    EXPECT_TRUE(m->blobs_kept.empty());
}

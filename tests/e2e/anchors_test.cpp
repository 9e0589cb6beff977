/*
 * Checks that a button anchored to the right and bottom edges keeps its distance to that corner as
 * the window is resized. For each of three sizes it resizes the window, waits for the new
 * geometry, and then waits until the pixels that differ from the background lie exactly in the
 * button's expected place. A click at the button's final place must then show the leopard picture.
 */
#include "resource_fixture.h"

namespace e2e {
namespace {

// The fixture's button is anchored to the right and the bottom; the picture
// keeps the default anchors, left and top.
class AnchoredButton : public ProgramOnXvfb {
protected:
    AnchoredButton()
        : ProgramOnXvfb(RESOURCE_ANCHORED_FIXTURE)
    {
    }
};

TEST_F(AnchoredButton, KeepsItsDistanceToTheCornerAsTheWindowIsResizedAndStillPresses)
{
    // The top-left pixel of the first capture is taken as the background colour, so that corner
    // must start empty.
    const Rgb background = m_start.at(0, 0);
    const Image face = m_start.crop(k_button);
    const Size sizes[] = { { 400, 300 }, { 250, 240 }, { 320, 500 } };
    // Declared outside the loop so that the click after it uses the place found for the last size,
    // 320x500.
    Rect button = k_button;
    for (const Size size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
        const Rect geometry { k_client_on_screen.x, k_client_on_screen.y, size.width, size.height };
        m_session.move_resize(m_window, geometry);
        ASSERT_TRUE(m_session.wait_for_geometry(m_window, geometry, Deadline(k_patience)));
        // Only x and y follow the growth of the client area, while width and height stay fixed.
        // For example, a window 80 pixels wider than k_client moves the button 80 pixels right.
        button = { k_button.x + size.width - k_client.width, k_button.y + size.height - k_client.height, k_button.width,
            k_button.height };
        // A predicate rather than a fixed image, because the picture changes as the window is
        // redrawn: it holds only once every non-background pixel falls inside the expected button
        // rectangle.
        const auto moved = m_session.wait_for_pixels(
            m_window, { 0, 0, size.width, size.height },
            [&](const Image& client) { return bounding_box_of_other(client, background) == button; }, Deadline(k_patience));
        ASSERT_TRUE(moved.matched) << "the pixels that differ from the background lie in "
                                   << bounding_box_of_other(moved.image, background) << ", not in " << button;
        // The button's own pixels must match its first capture, so a redraw at a stale or clipped
        // place fails here.
        EXPECT_EQ(moved.image.crop(button), face) << "the button's face changed as it moved";
    }

    // The button itself moved, not only its picture: a click at its new place presses it.
    m_session.click(m_window, { button.x + button.width / 2, button.y + button.height / 2 });
    const Image expected = leopard();
    const auto shown = m_session.wait_for_pixels(m_window, k_picture, expected, Deadline(k_patience));
    EXPECT_TRUE(shown.matched) << "the picture area: " << describe_difference(shown.image, expected);
}

}
}

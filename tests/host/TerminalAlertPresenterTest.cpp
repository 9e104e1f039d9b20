// Alerts on a pseudo-terminal: the person reads the alert's frame and answers it with keys.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include "TerminalAlertPresenter.h"
#include "appkit/NSAlert.h"
#include "appkit/NSButton.h"
#include "appkit/NSPopUpButton.h"
#include "appkit/NSTextField.h"
#include "appkit/NSView.h"
#include "appkit/NSWindow.h"
#include "support/ManualRunLoop.h"

namespace {

// Runs modal alerts on the slave end of a pseudo-terminal while the test plays the person at the
// master end. runModal blocks this thread, so keys are written with type before it is called and
// wait in the terminal's buffer. Afterwards screen collects what the presenter drew. The presenter
// is NSAlert's process-wide one, set in SetUp and taken back in TearDown.
class TerminalAlertPresenterTest : public ::testing::Test {
protected:
    orvex::test::ManualRunLoop runLoop;
    // TearDown runs even when SetUp fails, and closing -1 does no more than return an error.
    int master = -1, slave = -1;
    std::shared_ptr<TerminalAlertPresenter> presenter;

    void SetUp() override {
        winsize size{};
        size.ws_col = 80;
        size.ws_row = 24;
        ASSERT_EQ(0, openpty(&master, &slave, nullptr, nullptr, &size));
        termios raw{};
        tcgetattr(slave, &raw);
        // Raw mode has to be on before a key is typed. Otherwise the terminal would hold keys back
        // until a line is complete, turn Return into a newline and echo the keys into what
        // screen() reads.
        cfmakeraw(&raw);
        tcsetattr(slave, TCSANOW, &raw);
        // The slave serves as both input and output, and the width matches the 80 columns set
        // above.
        presenter = std::make_shared<TerminalAlertPresenter>(slave, slave, 80);
        appkit::NSAlert::setPresenter(presenter);
    }
    void TearDown() override {
        // NSAlert's reference and the fixture's are both given up before the slave is closed,
        // since the presenter reads and writes it.
        appkit::NSAlert::setPresenter(nullptr);
        presenter.reset();
        close(master);
        close(slave);
    }
    // What a person types, waiting in the terminal before the alert reads it.
    void type(const std::string& keys) {
        ASSERT_EQ(static_cast<ssize_t>(keys.size()), write(master, keys.data(), keys.size()));
    }
    // Takes what is waiting and returns at once, as poll has a timeout of zero; call it after
    // runModal. The text holds each frame drawn since the last call, not just the final one, and
    // is used up by reading.
    std::string screen() {
        std::string out;
        char buffer[4096];
        pollfd p{master, POLLIN, 0};
        while (poll(&p, 1, 0) > 0) {
            ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0) break;
            out.append(buffer, static_cast<std::size_t>(n));
        }
        return out;
    }
    // Builds a fresh alert for each call and hands its field back through the parameter, so the
    // test can read the text once the alert is over. The field is first responder, so typed keys
    // reach it without a Tab.
    static std::shared_ptr<appkit::NSAlert> promptWithField(std::shared_ptr<appkit::NSTextField>& field) {
        auto alert = std::make_shared<appkit::NSAlert>();
        alert->setMessageText("Rename the composition");
        alert->setInformativeText("A new name for Clock.");
        alert->addButtonWithTitle("Rename");
        alert->addButtonWithTitle("Cancel");
        auto accessory = std::make_shared<appkit::NSView>(appkit::NSMakeRect(0, 0, 220, 30));
        field = std::make_shared<appkit::NSTextField>(appkit::NSMakeRect(10, 0, 200, 24));
        field->setEditable(true);
        field->setStringValue("Clock");
        accessory->addSubview(field);
        alert->setAccessoryView(accessory);
        alert->window()->setInitialFirstResponder(field);
        return alert;
    }
};

TEST_F(TerminalAlertPresenterTest, APersonEditsTheFieldAndConfirmsWithReturn) {
    std::shared_ptr<appkit::NSTextField> field;
    auto alert = promptWithField(field);
    // Five deletes empty "Clock", then the new name and Return follow. The last hex escape ends
    // before the W, which is no hex digit.
    type("\x7f\x7f\x7f\x7f\x7fWall\r");
    EXPECT_EQ(appkit::NSAlertFirstButtonReturn, alert->runModal());
    EXPECT_EQ("Wall", field->stringValue());
    const std::string shown = screen();
    EXPECT_NE(std::string::npos, shown.find("Rename the composition"));
    EXPECT_NE(std::string::npos, shown.find("A new name for Clock."));
    // This is the frame from before the first key, still in the output although the field has
    // since changed.
    EXPECT_NE(std::string::npos, shown.find("[Clock_]"));
    EXPECT_NE(std::string::npos, shown.find("[ Cancel ]"));
}

TEST_F(TerminalAlertPresenterTest, EscapeCancelsAndArrowsPickAnotherButton) {
    std::shared_ptr<appkit::NSTextField> field;
    // Nothing follows the escape byte, so it has to count as the Escape key and not as the start
    // of an arrow's sequence such as the one below.
    type("\x1b");
    EXPECT_EQ(appkit::NSAlertSecondButtonReturn, promptWithField(field)->runModal());
    type("\x1b[C\x1b[C\r");  // → → Return: the second button
    EXPECT_EQ(appkit::NSAlertSecondButtonReturn, promptWithField(field)->runModal());
}

TEST_F(TerminalAlertPresenterTest, ArrowsChangeAPopUpButtonsItem) {
    auto alert = std::make_shared<appkit::NSAlert>();
    alert->setMessageText("Colour");
    alert->addButtonWithTitle("OK");
    auto popup = std::make_shared<appkit::NSPopUpButton>(appkit::NSMakeRect(0, 30, 280, 24));
    popup->addItemsWithTitles({"Red", "Green", "Blue"});
    alert->setAccessoryView(popup);
    alert->window()->setInitialFirstResponder(popup);
    type("\x1b[B\x1b[B\x1b[B\x1b[A\r");  // down three times (stopping at the end), up once
    EXPECT_EQ(appkit::NSAlertFirstButtonReturn, alert->runModal());
    // Down leads from Red to Green, Blue and Blue again, and up leads back to Green. If the list
    // wrapped round, the third step would reach Red and the last one Blue.
    EXPECT_EQ("Green", popup->titleOfSelectedItem());
    // The first frame, with Red still selected; the escape sequence before it switches on reverse
    // video for the focused control.
    EXPECT_NE(std::string::npos, screen().find("> \x1b[7m< Red > (3 items"));
}

TEST_F(TerminalAlertPresenterTest, AClosedTerminalAbortsTheAlert) {
    std::shared_ptr<appkit::NSTextField> field;
    auto alert = promptWithField(field);
    close(master);
    // TearDown closes master again, so it needs a valid descriptor of its own in place of the one
    // just closed.
    master = open("/dev/null", O_RDONLY);
    EXPECT_EQ(appkit::NSModalResponseAbort, alert->runModal());
}

}  // namespace

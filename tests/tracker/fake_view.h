#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "tracker/tracker_view.h"

// A headless main window: records what the engine shows, queues posted calls until the test runs
// them, and keeps one-shot timers on a millisecond clock that the test advances.
class FakeView : public tracker::TrackerView {
public:
    struct Line {
        std::string text;
        bool highlight = false;
    };
    struct Box {
        std::string title;
        std::string text;
    };

    void _log(const std::string& message, bool highlight) override { lines.push_back({message, highlight}); }
    void set_lbl_curexp(const std::string& text) override { labels["lbl_curexp"] = text; }
    void set_lbl_gained(const std::string& text) override { labels["lbl_gained"] = text; }
    void set_lbl_session_time(const std::string& text) override { labels["lbl_session_time"] = text; }
    void set_lbl_exph(const std::string& text) override { labels["lbl_exph"] = text; }
    void set_lbl_tnl(const std::string& text) override { labels["lbl_tnl"] = text; }
    void set_lbl_level(const std::string& text) override { labels["lbl_level"] = text; }
    void set_lbl_map(const std::string& text) override { labels["lbl_map"] = text; }
    void set_lbl_ocr(const std::string& text) override { labels["lbl_ocr"] = text; }
    void set_btn_start_enabled(bool enabled) override { start_enabled = enabled; }
    void set_btn_stop_enabled(bool enabled) override { stop_enabled = enabled; }
    void set_dot_colour(tracker::DotColour colour) override { dot = colour; }
    void show_warning(const std::string& title, const std::string& text) override {
        warnings.push_back({title, text});
    }
    void show_info(const std::string& title, const std::string& text) override {
        infos.push_back({title, text});
    }
    std::string var_interval() const override { return interval; }
    void _log_region_status() override { lines.push_back({"<region status>", false}); }
    void _prime_templates_if_missing() override { lines.push_back({"<prime templates>", false}); }
    void _unknown_characters_seen() override { lines.push_back({"<unknown characters seen>", false}); }

    void post_to_ui(std::function<void()> fn) override;
    void schedule(int ms, std::function<void()> fn) override;

    // Runs the posted calls in order, also those posted meanwhile; returns how many ran.
    int run_posted();
    // Blocks until at least `count` calls wait in the queue.
    void wait_for_posts(std::size_t count);
    std::size_t posted_count();

    // Moves the timer clock forward, running each due timer at its time, in order.
    void advance_ms(std::int64_t ms);
    std::size_t pending_timers() const { return timers_.size(); }

    std::vector<std::string> texts() const;
    // The texts of the lines that start with `prefix`, in order.
    std::vector<std::string> texts_starting_with(std::string_view prefix) const;
    std::string label(const std::string& name) const;

    std::vector<Line> lines;
    std::map<std::string, std::string> labels;
    bool start_enabled = true;
    bool stop_enabled = false;
    tracker::DotColour dot = tracker::DotColour::MUTED;
    std::vector<Box> warnings;
    std::vector<Box> infos;
    std::string interval = "1";

private:
    struct Timer {
        std::int64_t due;
        std::uint64_t order;
        std::function<void()> fn;
    };

    std::mutex post_mutex_;
    std::condition_variable posted_cv_;
    std::deque<std::function<void()>> posted_;

    std::int64_t now_ms_ = 0;
    std::uint64_t timer_order_ = 0;
    std::vector<Timer> timers_;
};

#pragma once

#include "Quorvel/SleepSettingAccess.h"

#include <deque>

namespace quorvel::testing {

// The lid-sleep setting with scripted answers: `ours` follows the helper's writes unless a write is
// refused; reads can fail once or for good. It answers before the call returns, unless `holdAnswers` is
// set: then answers wait, each computed when it is given, until the test calls `answerNext` or `answerAll`.
class ScriptedSleepSetting final : public SleepSettingAccess {
public:
    bool ours = false;
    bool others = false;
    bool readable = true;
    int failReadsAfter = -1; // reads that still succeed before the setting becomes unreadable
    bool acceptWrites = true;
    bool writeTakesNoEffect = false;
    int writes = 0;
    int reads = 0;
    bool holdAnswers = false;

    void read(std::function<void(std::optional<SleepSettingState>)> done) override {
        answerOrWait([this, done] {
            ++reads;
            if (failReadsAfter == 0)
                return done(std::nullopt);
            if (failReadsAfter > 0)
                --failReadsAfter;
            if (!readable)
                return done(std::nullopt);
            done(SleepSettingState{ours, others});
        });
    }
    void write(bool disabled, std::function<void(bool)> done) override {
        answerOrWait([this, disabled, done] {
            ++writes;
            if (!acceptWrites)
                return done(false);
            if (!writeTakesNoEffect)
                ours = disabled;
            done(true);
        });
    }

    std::size_t waiting() const { return m_waiting.size(); }
    // Gives the oldest waiting answer; false when none waits.
    bool answerNext() {
        if (m_waiting.empty())
            return false;
        auto answer = std::move(m_waiting.front());
        m_waiting.pop_front();
        answer();
        return true;
    }
    void answerAll() {
        while (answerNext()) {
        }
    }

private:
    void answerOrWait(std::function<void()> answer) {
        if (holdAnswers)
            m_waiting.push_back(std::move(answer));
        else
            answer();
    }

    std::deque<std::function<void()>> m_waiting;
};

} // namespace quorvel::testing

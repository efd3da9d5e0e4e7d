/*
 * Checks how a timeline copier moves samples from track outputs into writer inputs, with in-memory
 * fakes at both ends. FakeOutput deals out a fixed list of samples, while FakeInput plays the
 * writer: it runs the copier's request on the serial queue it was handed and records what gets
 * appended. The tests look at how the last picture is repeated near the end, what a failed append
 * leaves behind, and how sound runs beside the pictures. They read the recorded samples straight
 * after the copier returns, so they count on that call blocking until its pumps have ended.
 */
#include "TALVORN/capture/recording/RecordingSerialQueue.h"
#include "TALVORN/capture/recording/ScreenRecordingTimeline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace talvorn {
namespace {

using Timeline = ScreenRecordingTimeline;
using MediaTime = Timeline::MediaTime;

struct TestPicture final : Timeline::Picture {
    explicit TestPicture(int id)
        : id(id)
    {
    }
    int id;
};

// With the default timescale of 600 a value of 600 is one second. The sound tracks below use these
// samples too, so their appends can be told apart by id.
Timeline::Sample picture(int id, qint64 value, qint32 timescale = 600)
{
    return Timeline::Sample{MediaTime{value, timescale}, std::make_shared<TestPicture>(id), nullptr};
}

class FakeOutput final : public Timeline::TrackOutput {
public:
    explicit FakeOutput(std::vector<Timeline::Sample> samples)
        : m_samples(std::move(samples))
    {
    }
    // Deals the samples in list order and answers nullopt from then on, however often it is asked,
    // since m_next stops at the size.
    std::optional<Timeline::Sample> copyNextSampleBuffer() override
    {
        if (m_next >= m_samples.size())
            return std::nullopt;
        return m_samples[m_next++];
    }

private:
    std::vector<Timeline::Sample> m_samples;
    size_t m_next = 0;
};

// Several pumps that must all be appending at once: each waits, on its first append, for the others.
struct Rendezvous {
    int expected = 0;
    int arrived = 0;
    bool met = false;
    std::mutex mutex;
    std::condition_variable all;

    void arrive()
    {
        // Waiting releases the mutex, which lets the others in to count themselves. The last one
        // to arrive finds the condition already true and does not block, and the time limit keeps
        // a missing pump from hanging the test.
        std::unique_lock lock(mutex);
        ++arrived;
        all.notify_all();
        met = all.wait_for(lock, std::chrono::seconds(5), [&] { return arrived >= expected; });
    }
};

// A writer input that takes `batch` samples per request and asks again while the last request moved
// anything, the way a writer paces its inputs.
class FakeInput final : public Timeline::WriterInput, public Timeline::PictureAdaptor {
public:
    int batch = 2;
    int failAt = 0; // the nth append (from 1) fails
    Rendezvous* rendezvous = nullptr;

    struct Appended {
        int id;
        MediaTime time;
    };
    std::vector<Appended> appended;
    // Set by the pump and read by the test from another thread, hence atomic.
    std::atomic<bool> finished{false};
    std::string queueLabel;

    bool isReadyForMoreMediaData() const override { return m_budget > 0; }
    void requestMediaDataWhenReady(std::shared_ptr<RecordingSerialQueue> queue, std::function<void()> request) override
    {
        // Has to be read before the next line moves the queue away.
        queueLabel = queue->label();
        m_queue = std::move(queue);
        m_request = std::move(request);
        ask();
    }
    bool append(const Timeline::Sample& sample) override { return take(sample.picture, sample.presentationTime); }
    bool append(const std::shared_ptr<const Timeline::Picture>& picture, MediaTime time) override { return take(picture, time); }
    void markAsFinished() override { finished = true; }

private:
    // One turn on the queue refills the budget and runs the request once. Another turn is queued
    // only if that request tried to append and the input is still open, so an idle pump ends the
    // chain. A failed append counts as a try, so one more request follows it.
    void ask()
    {
        m_queue->async([this] {
            m_budget = batch;
            const size_t before = m_calls;
            m_request();
            if (!finished && m_calls != before)
                ask();
        });
    }
    // Counts the call and spends budget before anything can fail, so failAt = 2 records the first
    // sample and refuses the second. A refused sample is not recorded; one without a TestPicture
    // gets id -1.
    bool take(const std::shared_ptr<const Timeline::Picture>& picture, MediaTime time)
    {
        ++m_calls;
        --m_budget;
        if (rendezvous && m_calls == 1)
            rendezvous->arrive();
        if (failAt != 0 && int(m_calls) == failAt)
            return false;
        const auto* test = dynamic_cast<const TestPicture*>(picture.get());
        appended.push_back({test ? test->id : -1, time});
        return true;
    }

    std::function<void()> m_request;
    int m_budget = 0;
    size_t m_calls = 0;
    // Last, so it is the first to go: its thread ends while the requests it may still run can reach
    // everything above.
    std::shared_ptr<RecordingSerialQueue> m_queue;
};

TEST(ScreenRecordingTimelineTest, TheLastPictureIsHeldOneSixtiethBeforeTheEnd)
{
    FakeOutput output({picture(1, 0), picture(2, 600), picture(3, 1200)});
    FakeInput input;
    // The one fake is passed twice because it is both the writer input and the picture adaptor.
    // The pictures lie at 0, 1 and 2 seconds, and the fourth append repeats picture 3 at 600/60 -
    // 1/60 = 599/60.
    Timeline::Copier().pictures(output, input, input, MediaTime{10, 1});
    ASSERT_EQ(input.appended.size(), 4u);
    EXPECT_EQ(input.appended[2].id, 3);
    EXPECT_EQ(input.appended[3].id, 3);
    EXPECT_EQ(input.appended[3].time, (MediaTime{599, 60}));
    EXPECT_DOUBLE_EQ(input.appended[3].time.seconds(), 10.0 - 1.0 / 60);
    EXPECT_TRUE(input.finished);
    EXPECT_EQ(input.queueLabel, Timeline::Copier::picturesQueueLabel);
}

TEST(ScreenRecordingTimelineTest, NothingIsHeldPastTheHoldTimeOrWithoutAPicture)
{
    // The last picture sits exactly at the hold time: nothing is added.
    FakeOutput atHold({picture(1, 0), picture(2, 599, 60)});
    FakeInput first;
    Timeline::Copier().pictures(atHold, first, first, MediaTime{10, 1});
    EXPECT_EQ(first.appended.size(), 2u);
    EXPECT_TRUE(first.finished);

    FakeOutput empty({});
    FakeInput second;
    // With no sample there is no picture to repeat, yet the input must still be marked finished.
    Timeline::Copier().pictures(empty, second, second, MediaTime{10, 1});
    EXPECT_TRUE(second.appended.empty());
    EXPECT_TRUE(second.finished);

    // Samples without a picture are skipped and never become the held one.
    FakeOutput gaps({picture(1, 0), Timeline::Sample{MediaTime{600, 600}, nullptr, nullptr}});
    FakeInput third;
    // The sample at one second has no picture, so picture 1 is repeated at 300/60 - 1/60 = 299/60.
    Timeline::Copier().pictures(gaps, third, third, MediaTime{5, 1});
    ASSERT_EQ(third.appended.size(), 2u);
    EXPECT_EQ(third.appended[1].id, 1);
    EXPECT_EQ(third.appended[1].time, (MediaTime{299, 60}));
}

TEST(ScreenRecordingTimelineTest, AFailedAppendEndsThePumpWithItsInputOpen)
{
    FakeOutput pictures({picture(1, 0), picture(2, 600), picture(3, 1200)});
    FakeInput video;
    video.failAt = 2;
    FakeOutput sound({picture(9, 0), picture(9, 600)});
    FakeInput audio;
    audio.failAt = 1;
    Timeline::Copier copier;
    // Both pumps fail, at different appends, and copy() must still return. The inputs stay
    // unfinished, so a broken track does not look like a complete one.
    Timeline::copy(copier, pictures, video, video, MediaTime{10, 1}, {{&sound, &audio}});
    EXPECT_EQ(video.appended.size(), 1u);
    EXPECT_FALSE(video.finished);
    EXPECT_TRUE(audio.appended.empty());
    EXPECT_FALSE(audio.finished);
}

TEST(ScreenRecordingTimelineTest, EverySoundTrackIsPumpedAtTheSameTimeAsThePictures)
{
    Rendezvous rendezvous;
    // One picture pump and two sound pumps.
    rendezvous.expected = 3;
    FakeOutput pictures({picture(1, 0), picture(2, 600)});
    FakeOutput soundA({picture(7, 0), picture(7, 1024)});
    FakeOutput soundB({picture(8, 0)});
    FakeInput video, audioA, audioB;
    for (FakeInput* input : {&video, &audioA, &audioB})
        input->rendezvous = &rendezvous;
    Timeline::Copier copier;
    Timeline::copy(copier, pictures, video, video, MediaTime{3, 1}, {{&soundA, &audioA}, {&soundB, &audioB}});
    EXPECT_TRUE(rendezvous.met) << "the three pumps did not run at the same time";
    // Two pictures and the repeat at 179/60; the sound tracks get no such extra sample.
    EXPECT_EQ(video.appended.size(), 3u);
    EXPECT_EQ(audioA.appended.size(), 2u);
    EXPECT_EQ(audioB.appended.size(), 1u);
    EXPECT_TRUE(video.finished && audioA.finished && audioB.finished);
    EXPECT_EQ(audioA.queueLabel, Timeline::Copier::soundQueueLabel);

    // Without sound tracks only the pictures pump runs.
    FakeOutput alone({picture(1, 0)});
    FakeInput only;
    // The single picture at 0 is repeated at 59/60, which makes two appends.
    Timeline::copy(copier, alone, only, only, MediaTime{1, 1}, {});
    EXPECT_TRUE(only.finished);
    EXPECT_EQ(only.appended.size(), 2u);
}

} // namespace
} // namespace talvorn

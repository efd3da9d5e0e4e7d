/*
 * Moves samples from track outputs to writer inputs, one blocking pump per track. Each pump hands
 * its input a request to run on a serial queue, then waits on a future that the request fulfils at
 * the end of the track or on a failed append. Progress lives in a shared state, so a request can
 * return when the input is full and a later one carries on.
 */
#include "TALVORN/capture/recording/ScreenRecordingTimeline.h"

#include "TALVORN/capture/recording/RecordingSerialQueue.h"

#include <future>
#include <mutex>

namespace talvorn {

namespace {

// What one pump call shares with the requests of its writer input. Only the pump's own serial queue
// touches it, apart from the waiting call, which only waits.
struct PumpState {
    // Stops a later request from reading on or fulfilling the promise again; a second set_value
    // would throw.
    bool finished = false;
    std::shared_ptr<const ScreenRecordingTimeline::Picture> lastPicture;
    // Read only once lastPicture is set, so the starting zero never counts as a picture's time.
    ScreenRecordingTimeline::MediaTime lastTime{0, 600};
    std::promise<void> continuation;

    // Resumes the waiting call exactly once.
    void finish()
    {
        finished = true;
        continuation.set_value();
    }
};

} // namespace

void ScreenRecordingTimeline::Copier::pictures(TrackOutput& output, PictureAdaptor& adaptor, WriterInput& input,
                                               MediaTime end)
{
    auto state = std::make_shared<PumpState>();
    auto done = state->continuation.get_future();
    auto queue = RecordingSerialQueue::make(picturesQueueLabel);
    input.requestMediaDataWhenReady(queue, [state, &output, &adaptor, &input, end] {
        if (!input.isReadyForMoreMediaData())
            return;
        while (!state->finished) {
            auto sample = output.copyNextSampleBuffer();
            if (sample) {
                if (!sample->picture)
                    continue;
                if (!adaptor.append(sample->picture, sample->presentationTime)) {
                    state->finish();
                    return;
                }
                state->lastPicture = sample->picture;
                state->lastTime = sample->presentationTime;
            } else {
                // With an end of 6000/600 (10 s) this gives 359400/36000, about 9.983 s. A last
                // picture at 4 s is appended again there; one at 9.99 s is not, and a track
                // without pictures has nothing to hold.
                const MediaTime hold = end.minusOneSixtieth();
                if (state->lastPicture && hold > state->lastTime)
                    adaptor.append(state->lastPicture, hold);
                state->finished = true;
                // Must come before the promise is fulfilled: after that the waiting call may
                // return and the caller may destroy the input.
                input.markAsFinished();
                state->continuation.set_value();
                return;
            }
            if (!input.isReadyForMoreMediaData())
                return;
        }
    });
    // The request captures the output, adaptor and input by reference, so this call has to outlast
    // the pump's use of them.
    done.wait();
}

void ScreenRecordingTimeline::Copier::sound(TrackOutput& output, WriterInput& input)
{
    auto state = std::make_shared<PumpState>();
    auto done = state->continuation.get_future();
    auto queue = RecordingSerialQueue::make(soundQueueLabel);
    input.requestMediaDataWhenReady(queue, [state, &output, &input] {
        while (input.isReadyForMoreMediaData() && !state->finished) {
            auto sample = output.copyNextSampleBuffer();
            if (!sample) {
                state->finished = true;
                input.markAsFinished();
                state->continuation.set_value();
                return;
            }
            if (!input.append(*sample)) {
                state->finish();
                return;
            }
        }
    });
    done.wait();
}

void ScreenRecordingTimeline::copy(Copier& copier, TrackOutput& video, PictureAdaptor& adaptor, WriterInput& videoInput,
                                   MediaTime end, const std::vector<SoundPair>& sounds)
{
    std::vector<std::future<void>> pumps;
    // The explicit async policy matters: deferred pumps would run one after another inside wait(),
    // and a demuxer shared between tracks can make one pump wait until another drains its parked
    // packets.
    pumps.push_back(std::async(std::launch::async, [&] { copier.pictures(video, adaptor, videoInput, end); }));
    for (const SoundPair& pair : sounds)
        pumps.push_back(std::async(std::launch::async, [&copier, pair] { copier.sound(*pair.first, *pair.second); }));
    for (auto& pump : pumps)
        pump.wait();
}

} // namespace talvorn

#include "tools/assetgen/tune_instruments.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double C4_RATE = 8363.0;         // playback rate of note C-4 at relative note 0
constexpr double C4_FREQUENCY = 261.6256;  // the pitch C-4 should sound at
constexpr double DRUM_RATE = 16726.0;      // C-4 one octave up: drums are played at C-4
constexpr int DRUM_RELATIVE_NOTE = 12;

// A small deterministic noise source (a linear congruential generator), values -1..1.
class Noise {
public:
    explicit Noise(uint32_t seed) : state(seed) {}
    double next()
    {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / 8388608.0 - 1.0;
    }

private:
    uint32_t state;
};

// Scales to the full 8-bit range, peak at 127.
std::vector<int16_t> to_8_bit(const std::vector<double>& wave)
{
    double peak = 1e-9;
    for (double v : wave) peak = std::max(peak, std::fabs(v));
    std::vector<int16_t> out(wave.size());
    for (size_t i = 0; i < wave.size(); ++i)
        out[i] = static_cast<int16_t>(std::clamp(std::lround(wave[i] / peak * 127.0), -127L, 127L));
    return out;
}

// Tuning for a waveform of `period` frames a cycle: the relative note and finetune that make
// note C-4 sound at C-4. The playback rate is 8363 Hz times 2^(semitones / 12), and the pitch
// is that rate divided by the period. Amiga periods know finetune in steps of 16.
void tune_to_period(XmSample& sample, int period)
{
    double semitones = 12.0 * std::log2(C4_FREQUENCY * period / C4_RATE);
    int whole = static_cast<int>(std::floor(semitones + 0.5));
    int finetune = static_cast<int>(std::lround((semitones - whole) * 8.0)) * 16;
    sample.relative_note = static_cast<int8_t>(whole);
    sample.finetune = static_cast<int8_t>(std::clamp(finetune, -128, 112));
}

// Band-limited waveforms from their harmonics, phase in cycles; `roll_off` is the harmonic
// where a gentle low-pass starts taking the top off.
double lowpass_gain(int harmonic, double roll_off)
{
    double r = harmonic / roll_off;
    return 1.0 / std::sqrt(1.0 + r * r * r * r);
}

double saw(double phase, int harmonics, double roll_off)
{
    double sum = 0.0;
    for (int n = 1; n <= harmonics; ++n)
        sum += std::sin(2.0 * PI * n * phase) / n * lowpass_gain(n, roll_off);
    return sum;
}

double pulse(double phase, double duty, int harmonics, double roll_off)
{
    double sum = 0.0;
    for (int n = 1; n <= harmonics; ++n)
        sum += 2.0 / (n * PI) * std::sin(n * PI * duty) * std::cos(2.0 * PI * n * phase) *
               lowpass_gain(n, roll_off);
    return sum;
}

XmInstrument kick()
{
    XmInstrument instrument;
    XmSample& sample = instrument.samples.emplace_back();  // the one sample
    instrument.name = "kick";
    const int length = 4200;
    std::vector<double> wave(length);
    Noise noise(1);
    double phase = 0.0;
    for (int i = 0; i < length; ++i) {
        double t = i / DRUM_RATE;
        double frequency = 46.0 + 120.0 * std::exp(-t / 0.028);  // the thump's pitch drop
        phase += frequency / DRUM_RATE;
        double body = std::sin(2.0 * PI * phase) * std::exp(-t / 0.17);
        double click = noise.next() * std::exp(-t / 0.0025) * 0.5;
        wave[i] = std::tanh(1.8 * (body + click));
        wave[i] *= std::min(1.0, (length - i) / 400.0);  // no step at the end
    }
    sample.frames = to_8_bit(wave);
    sample.relative_note = DRUM_RELATIVE_NOTE;
    sample.volume = 64;
    return instrument;
}

XmInstrument snare()
{
    XmInstrument instrument;
    XmSample& sample = instrument.samples.emplace_back();  // the one sample
    instrument.name = "snare";
    const int length = 4700;
    std::vector<double> wave(length);
    Noise noise(2);
    double low = 0.0;
    double previous = 0.0;
    for (int i = 0; i < length; ++i) {
        double t = i / DRUM_RATE;
        double tone = (std::sin(2.0 * PI * 185.0 * t) + 0.5 * std::sin(2.0 * PI * 330.0 * t)) *
                      std::exp(-t / 0.045);
        double white = noise.next();
        low += (white - low) * 0.45;         // soften the top of the noise
        double band = low - previous * 0.6;  // and thin out its bottom
        previous = low;
        double rattle = band * std::exp(-t / 0.085);
        wave[i] = std::tanh(1.4 * (0.75 * tone + 1.1 * rattle));
        wave[i] *= std::min(1.0, (length - i) / 300.0);
    }
    sample.frames = to_8_bit(wave);
    sample.relative_note = DRUM_RELATIVE_NOTE;
    sample.volume = 52;
    sample.panning = 120;
    return instrument;
}

XmInstrument hihat()
{
    XmInstrument instrument;
    XmSample& sample = instrument.samples.emplace_back();  // the one sample
    instrument.name = "hihat";
    const int length = 1700;
    std::vector<double> wave(length);
    Noise noise(3);
    double previous = 0.0;
    for (int i = 0; i < length; ++i) {
        double t = i / DRUM_RATE;
        double white = noise.next();
        double high = white - previous;  // a first difference keeps only the hiss
        previous = white;
        wave[i] = high * std::exp(-t / 0.03);
    }
    sample.frames = to_8_bit(wave);
    sample.relative_note = DRUM_RELATIVE_NOTE;
    sample.volume = 36;
    sample.panning = 156;
    return instrument;
}

XmInstrument crash()
{
    XmInstrument instrument;
    XmSample& sample = instrument.samples.emplace_back();  // the one sample
    instrument.name = "crash";
    const double rate = 12530.0;  // relative note 7: C-4 plays at this rate
    const int length = 8800;
    std::vector<double> wave(length);
    Noise noise(4);
    double previous = 0.0;
    double phase = 0.0;
    for (int i = 0; i < length; ++i) {
        double t = i / rate;
        double white = noise.next();
        double high = white - 0.7 * previous;
        previous = white;
        double wash = high * std::exp(-t / 0.28) * (1.0 - std::exp(-t / 0.004));
        // A kick under the cymbal, so a section can open with both on one channel.
        double frequency = 46.0 + 120.0 * std::exp(-t / 0.028);
        phase += frequency / rate;
        double body = std::sin(2.0 * PI * phase) * std::exp(-t / 0.16);
        wave[i] = std::tanh(1.5 * (0.55 * wash + body));
        wave[i] *= std::min(1.0, (length - i) / 600.0);
    }
    sample.frames = to_8_bit(wave);
    sample.relative_note = 7;
    sample.volume = 50;
    return instrument;
}

// A tone with an attack part played once and a loop repeated while the note sounds; every
// part lasts whole cycles, so the loop joins without a click.
XmInstrument tone(const char* name, int period, int attack_cycles, int loop_cycles,
                  const std::function<double(double phase, double attack, double loop)>& shape)
{
    XmInstrument instrument;
    XmSample& sample = instrument.samples.emplace_back();  // the one sample
    instrument.name = name;
    int attack_length = period * attack_cycles;
    int loop_length = period * loop_cycles;
    std::vector<double> wave(static_cast<size_t>(attack_length + loop_length));
    for (int i = 0; i < attack_length + loop_length; ++i) {
        double phase = static_cast<double>(i % period) / period;
        double attack = i < attack_length ? 1.0 - static_cast<double>(i) / attack_length : 0.0;
        double loop =
            i < attack_length ? 0.0 : static_cast<double>(i - attack_length) / loop_length;
        wave[static_cast<size_t>(i)] = shape(phase, attack, loop);
    }
    sample.frames = to_8_bit(wave);
    sample.loop_type = 1;  // forward
    sample.loop_start = static_cast<uint32_t>(attack_length);
    sample.loop_length = static_cast<uint32_t>(loop_length);
    tune_to_period(sample, period);
    return instrument;
}

void set_envelope(XmInstrument& instrument, std::initializer_list<std::pair<int, int>> points,
                  int sustain)
{
    XmEnvelope& envelope = instrument.volume_envelope;
    for (auto [x, y] : points)
        envelope.points.push_back({static_cast<uint16_t>(x), static_cast<uint16_t>(y)});
    envelope.flags = ENVELOPE_ON;
    if (sustain >= 0) {
        envelope.flags |= ENVELOPE_SUSTAIN;
        envelope.sustain_point = static_cast<uint8_t>(sustain);
    }
}

XmInstrument bass()
{
    // A saw with a sine under it; its filter closes during the attack.
    XmInstrument instrument = tone("bass", 128, 4, 16, [](double phase, double attack, double) {
        double roll_off = 5.0 + 12.0 * attack * attack;
        return saw(phase, 24, roll_off) + 0.6 * std::sin(2.0 * PI * phase);
    });
    XmSample& sample = instrument.samples.front();
    set_envelope(instrument, {{0, 64}, {8, 50}, {40, 42}}, 2);
    instrument.fadeout = 3000;
    sample.volume = 52;
    return instrument;
}

XmInstrument lead()
{
    // A pulse whose width swings once per loop, with a little saw for body.
    XmInstrument instrument = tone("lead", 64, 8, 64, [](double phase, double attack, double loop) {
        double duty = 0.5 + 0.22 * std::sin(2.0 * PI * loop);
        double roll_off = 9.0 + 8.0 * attack;
        return pulse(phase, duty, 16, roll_off) + 0.35 * saw(phase, 16, roll_off);
    });
    XmSample& sample = instrument.samples.front();
    set_envelope(instrument, {{0, 48}, {2, 64}, {14, 54}}, 2);
    instrument.fadeout = 4000;
    sample.volume = 58;
    sample.panning = 112;
    return instrument;
}

XmInstrument chord_pluck()
{
    // A narrow pulse for the chord arpeggios; the envelope makes it a pluck.
    XmInstrument instrument = tone("chords", 64, 4, 4, [](double phase, double attack, double) {
        return pulse(phase, 0.3, 16, 10.0 + 6.0 * attack);
    });
    XmSample& sample = instrument.samples.front();
    set_envelope(instrument, {{0, 64}, {6, 38}, {20, 20}, {50, 8}, {90, 0}}, -1);
    sample.volume = 34;
    sample.panning = 164;
    return instrument;
}

XmInstrument pad()
{
    // Three saws a little apart in pitch: over the loop's 128 cycles they drift through one
    // full beat and meet again at its end.
    XmInstrument instrument = tone("pad", 64, 0, 128, [](double phase, double, double loop) {
        double sharp = phase + loop;  // one cycle more over the loop
        double flat = phase - loop;   // one cycle less
        return saw(phase, 12, 4.5) + 0.8 * saw(sharp, 12, 4.5) + 0.8 * saw(flat, 12, 4.5);
    });
    XmSample& sample = instrument.samples.front();
    set_envelope(instrument, {{0, 0}, {20, 46}, {60, 64}}, 2);
    instrument.fadeout = 700;
    sample.volume = 40;
    sample.panning = 96;
    instrument.vibrato_sweep = 40;
    instrument.vibrato_depth = 2;
    instrument.vibrato_rate = 10;
    return instrument;
}

// Texts in the names of the empty slots, the way trackers leave their notes.
constexpr const char* SLOT_MESSAGES[] = {
    "", "zelquorin title tune",   "composed for the intro", "by zelquorin sound lab",
    "", "4 channels - 8 samples", "all sounds synthesised", "by the asset generator",
    "", "greetings to everybody", "who still tracks!",
};

}  // namespace

std::vector<XmInstrument> make_tune_instruments()
{
    std::vector<XmInstrument> instruments = {kick(), snare(),       hihat(), bass(),
                                             lead(), chord_pluck(), pad(),   crash()};
    for (XmInstrument& instrument : instruments) instrument.samples.front().name = instrument.name;
    size_t messages = sizeof(SLOT_MESSAGES) / sizeof(SLOT_MESSAGES[0]);
    for (size_t i = 0; instruments.size() < TUNE_INSTRUMENT_SLOTS; ++i) {
        XmInstrument empty;
        empty.name = i < messages ? SLOT_MESSAGES[i] : "";
        instruments.push_back(empty);
    }
    return instruments;
}

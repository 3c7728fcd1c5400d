/*
 * Generates reproducible sample values. A 1024-entry sine table, built once, is indexed by the top
 * 10 bits of two 32-bit phase accumulators, each advanced by a per-sample step derived from its
 * frequency. NextSample adds the offset, both scaled sines and triangular noise from the shared
 * generator. Fill clamps each value to 16 bits and stores it little-endian. UniformInt provides
 * the small random ranges that the recording writer draws.
 */
#include "samples/sample_signal.h"

#include <algorithm>
#include <cmath>

#include "recording/byte_order.h"

namespace {

constexpr int kTableBits = 10;
constexpr int32_t kHalfPeriod = 1 << (kTableBits - 1);

// One period of sin() scaled to +-32767, by Bhaskara's rational approximation (error below
// 0.2%): integer arithmetic, so no libm difference can change a sample.
const std::array<int16_t, 1 << kTableBits>& SineTable() {
  static const auto table = [] {
    std::array<int16_t, 1 << kTableBits> values{};
    for (int32_t x = 0; x < kHalfPeriod; ++x) {
      const int64_t p = int64_t{x} * (kHalfPeriod - x);
      const int64_t n = int64_t{kHalfPeriod} * kHalfPeriod;
      const auto value = static_cast<int16_t>(16 * p * 32767 / (5 * n - 4 * p));
      values[x] = value;
      values[x + kHalfPeriod] = static_cast<int16_t>(-value);
    }
    return values;
  }();
  return table;
}

// Phase increment per sample of a 32-bit phase accumulator.
uint32_t PhaseStep(double frequency_hz, uint32_t sample_interval_ms) {
  const double cycles_per_sample = frequency_hz * sample_interval_ms / 1000.0;
  // The fraction of a cycle per sample, scaled to 2^32 and wrapping like the accumulator: 10 Hz at
  // 4 ms is 0.04 cycle, a step of 171798692. A frequency of 0 gives step 0, which makes that
  // component constant.
  return static_cast<uint32_t>(std::llround(cycles_per_sample * 4294967296.0) & 0xFFFFFFFF);
}

int32_t Scaled(const int16_t* sine, int32_t amplitude, uint32_t phase) {
  return amplitude * sine[phase >> (32 - kTableBits)] / 32767;
}

}  // namespace

// span is computed in 64 bits, so a full range such as 0..0xFFFFFFFF does not overflow; the draw
// is the raw output modulo span.
uint32_t UniformInt(std::mt19937& random, uint32_t lo, uint32_t hi) {
  const uint64_t span = uint64_t{hi} - lo + 1;
  return lo + static_cast<uint32_t>(random() % span);
}

SampleSignal::SampleSignal(const Shape& shape, uint32_t sample_interval_ms, std::mt19937& random)
    : shape_(shape),
      phase1_(static_cast<uint32_t>(random())),
      phase2_(static_cast<uint32_t>(random())),
      step1_(PhaseStep(shape.frequency1Hz, sample_interval_ms)),
      step2_(PhaseStep(shape.frequency2Hz, sample_interval_ms)),
      sine_(SineTable().data()),
      random_(&random) {}

void SampleSignal::Fill(uint8_t* out, size_t samples) {
  for (size_t i = 0; i < samples; ++i) {
    const int32_t value = std::clamp<int32_t>(NextSample(), -32768, 32767);
    byte_order::WriteU16(out + 2 * i, static_cast<uint16_t>(value));
  }
}

int32_t SampleSignal::NextSample() {
  // One generator draw supplies 16 bits for each of two samples, so a signal draws once every two
  // samples.
  if (noise_left_ == 0) {
    noise_bits_ = static_cast<uint32_t>((*random_)());
    noise_left_ = 2;
  }
  // Two random bytes summed: triangular noise in -255..255.
  const auto triangular =
      static_cast<int32_t>((noise_bits_ & 0xFF) + ((noise_bits_ >> 8) & 0xFF)) - 255;
  noise_bits_ >>= 16;
  --noise_left_;
  const int32_t value = shape_.offset + Scaled(sine_, shape_.amplitude1, phase1_) +
                        Scaled(sine_, shape_.amplitude2, phase2_) + shape_.noise * triangular / 255;
  phase1_ += step1_;
  phase2_ += step2_;
  return value;
}

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <random>

// Draws lo..hi (inclusive) from the raw generator output. std::uniform_int_distribution is
// implementation-defined; this mapping gives the same numbers with every standard library.
uint32_t UniformInt(std::mt19937& random, uint32_t lo, uint32_t hi);

// A biosignal-like 16-bit waveform: an offset, two sine components and triangular noise.
// Integer arithmetic only, so the samples are the same on every machine and library.
class SampleSignal {
 public:
  struct Shape {
    int32_t offset = 0;
    int32_t amplitude1 = 0;
    double frequency1Hz = 0;
    int32_t amplitude2 = 0;
    double frequency2Hz = 0;
    int32_t noise = 0;  // peak noise amplitude
  };

  SampleSignal(const Shape& shape, uint32_t sample_interval_ms, std::mt19937& random);

  // Writes the next `samples` samples to `out` as little-endian 16-bit values.
  void Fill(uint8_t* out, size_t samples);

 private:
  int32_t NextSample();

  Shape shape_;
  uint32_t phase1_;
  uint32_t phase2_;
  uint32_t step1_;
  uint32_t step2_;
  const int16_t* sine_;
  std::mt19937* random_;
  uint32_t noise_bits_ = 0;
  int noise_left_ = 0;
};

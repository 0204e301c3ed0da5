'use strict';
// The sound device's worklet: plays the program's looping ring of 16-bit stereo frames from
// the program's shared memory, and counts the bytes it played as the device's position. The
// words of the program's SoundBlock, in its order:
const STATE = 0;     // 1 while the program wants the ring played
const SESSION = 1;   // one more for every start: the ring is played from its first byte again
const RING = 2;      // the ring's address and length in bytes
const LENGTH = 3;
const POSITION = 4;  // bytes played in this session, 32 bits, counting on across repetitions
const POLLS = 5;     // the program's position polls
const READING = 6;   // 1 while this worklet may read the ring
const PLAYING = 1;

class RingPlayer extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const {memory, block, recordBytes} = options.processorOptions;
    this.words = new Int32Array(memory);
    this.samples = new Int16Array(memory);
    this.block = block >> 2;
    this.session = 0;
    this.offset = 0;
    this.played = 0;
    // Test switch: the first recordBytes bytes played are sent to the page.
    this.recording = recordBytes > 0 ? new Int16Array(recordBytes >> 1) : null;
    this.recorded = 0;
  }

  process(inputs, outputs) {
    const words = this.words;
    const block = this.block;
    // Said before the state is read, so that the program, which clears the state before it
    // waits for this word, never frees a ring that is read.
    Atomics.store(words, block + READING, 1);
    if (Atomics.load(words, block + STATE) !== PLAYING) {
      Atomics.store(words, block + READING, 0);
      Atomics.notify(words, block + READING);
      return true;
    }
    Atomics.load(words, block + POLLS);
    const session = Atomics.load(words, block + SESSION);
    if (session !== this.session) {
      this.session = session;
      this.offset = 0;
      this.played = 0;
    }
    const ring = Atomics.load(words, block + RING) >> 1;
    const length = Atomics.load(words, block + LENGTH) >> 1;
    const [left, right] = outputs[0];
    const samples = this.samples;
    for (let i = 0; i < left.length; ++i) {
      const l = samples[ring + this.offset];
      const r = samples[ring + this.offset + 1];
      this.offset += 2;
      if (this.offset >= length) this.offset = 0;
      left[i] = l / 32768;
      right[i] = r / 32768;
      if (this.recording !== null) this.record(l, r);
    }
    this.played = (this.played + left.length * 4) | 0;
    Atomics.store(words, block + POSITION, this.played);
    return true;
  }

  record(left, right) {
    this.recording[this.recorded++] = left;
    this.recording[this.recorded++] = right;
    if (this.recorded < this.recording.length) return;
    this.port.postMessage(this.recording.buffer, [this.recording.buffer]);
    this.recording = null;
  }
}

registerProcessor('ring-player', RingPlayer);

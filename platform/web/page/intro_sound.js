'use strict';
// The sound worklet: an instance of the program of its own, made from the program's
// WebAssembly bytes and the site's content block that the page hands over (no memory is shared
// with the page), plays the content's tune. At its start the instance takes the content, loads
// the tune and starts the output stream; then every render quantum it hands over the next
// frames of its ring, counts them as played and refills the blocks they finished
// (web_content_room, web_sound_play and web_sound_quantum in web_content.cpp and
// web_sound_device.cpp). The instance calls none of the page's functions; those it imports are
// stand-ins that fail loudly, but for the copy of memory.
//
// Test switch: the first recordBytes bytes played are sent to the page.

class IntroSound extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const {wasm, content, recordBytes} = options.processorOptions;
    this.program = null;
    this.recording = recordBytes > 0 ? new Int16Array(recordBytes >> 1) : null;
    this.recorded = 0;
    try {
      const module = new WebAssembly.Module(wasm);
      const instance = new WebAssembly.Instance(module, this.imports(module));
      this.program = instance.exports;
      // The memory never grows: one view of it serves every call.
      this.bytes = new Uint8Array(this.program.memory.buffer);
      this.samples = new Int16Array(this.program.memory.buffer);
      this.program.__wasm_call_ctors();
      this.bytes.set(content, this.program.web_content_room(content.length));
      if (this.program.web_sound_play() === 0) throw new Error('the tune does not play');
    } catch (error) {
      this.program = null;
      this.port.postMessage({failed: String(error)});
    }
  }

  imports(module) {
    const own = {
      // Returns nothing, as the import is declared: with one that handed the array back,
      // Chromium slowed to a crawl and its page crashed.
      emscripten_memcpy_big: (to, from, count) => {
        this.bytes.copyWithin(to, from, from + count);
      },
    };
    const imports = {};
    for (const {module: name, name: field} of WebAssembly.Module.imports(module)) {
      imports[name] = imports[name] || {};
      imports[name][field] = own[field] || (() => {
        throw new Error(`${field} is not available in the sound worklet`);
      });
    }
    return imports;
  }

  process(inputs, outputs) {
    const [left, right] = outputs[0];
    const at = this.program === null ? 0 : this.program.web_sound_quantum(left.length);
    if (at === 0) return true;
    const samples = this.samples;
    for (let i = 0, value = at >> 1; i < left.length; ++i, value += 2) {
      left[i] = samples[value] / 32768;
      right[i] = samples[value + 1] / 32768;
    }
    if (this.recording !== null) this.record(samples.subarray(at >> 1, (at >> 1) + 2 * left.length));
    return true;
  }

  record(values) {
    const count = Math.min(values.length, this.recording.length - this.recorded);
    this.recording.set(values.subarray(0, count), this.recorded);
    this.recorded += count;
    if (this.recorded < this.recording.length) return;
    this.port.postMessage({sound: this.recording.buffer}, [this.recording.buffer]);
    this.recording = null;
  }
}

registerProcessor('intro-sound', IntroSound);

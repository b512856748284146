// The speaker in the page's audio thread: speaker.wasm (the native build's
// synthesis) renders every block, each change of the game's at the sample
// page.js worked out for it on this thread's clock (currentFrame).
class BasurixSpeaker extends AudioWorkletProcessor {
  constructor(options) {
    super();
    this.synth = null;
    this.waiting = [];  // changes that came before the module
    this.peak = 0;
    this.rendered = 0;
    this.late = 0;
    this.recording = null;  // the next samples, kept for the page's test
    this.recorded = 0;
    const hz = options.processorOptions.hz || 0;
    if (hz) this.waiting.push({at: 0, hz: hz});
    this.port.onmessage = (e) => {
      const m = e.data;
      if (m.flush) {
        this.waiting = [];
        if (this.synth) this.synth.basurix_speaker_flush();
      }
      if (m.hz !== undefined) {
        if (m.at < currentFrame) ++this.late;
        if (this.synth) this.synth.basurix_speaker_at(m.at, m.hz);
        else this.waiting.push(m);
      }
      if (m.record) {
        this.recording = new Float32Array(m.record);
        this.recorded = 0;
      }
      if (m.stats) {
        this.port.postMessage({peak: this.peak, rendered: this.rendered, rate: sampleRate,
                               late: this.late});
        this.peak = 0;
      }
    };
    WebAssembly.compile(options.processorOptions.wasm).then((module) => {
      const imports = {};
      for (const imp of WebAssembly.Module.imports(module))
        (imports[imp.module] = imports[imp.module] || {})[imp.name] = () => 0;
      return WebAssembly.instantiate(module, imports);
    }).then((instance) => {
      const x = instance.exports;
      if (x._initialize) x._initialize();
      x.basurix_speaker_start(sampleRate);
      for (const m of this.waiting) x.basurix_speaker_at(m.at, m.hz);
      this.waiting = [];
      this.synth = x;
    });
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    if (!this.synth) return true;  // silence until the module is there
    const at = this.synth.basurix_speaker_render(out.length, currentFrame);
    out.set(new Float32Array(this.synth.memory.buffer, at, out.length));
    for (let i = 0; i < out.length; ++i) this.peak = Math.max(this.peak, Math.abs(out[i]));
    this.rendered += out.length;
    if (this.recording) {
      const n = Math.min(out.length, this.recording.length - this.recorded);
      this.recording.set(out.subarray(0, n), this.recorded);
      this.recorded += n;
      if (this.recorded === this.recording.length) {
        this.port.postMessage({recorded: this.recording});
        this.recording = null;
      }
    }
    return true;
  }
}

registerProcessor('basurix-speaker', BasurixSpeaker);

// The speaker in the page's audio thread: speaker.wasm (the native build's
// synthesis) renders every block; the game's frequency changes come as
// messages and take effect at the next block, about 3 ms later.
class BasurixSpeaker extends AudioWorkletProcessor {
  constructor(options) {
    super();
    this.synth = null;
    this.hz = options.processorOptions.hz || 0;
    this.peak = 0;
    this.rendered = 0;
    this.port.onmessage = (e) => {
      const m = e.data;
      if (m.hz !== undefined) {
        this.hz = m.hz;
        if (this.synth) this.synth.basurix_speaker_frequency(m.hz);
      }
      if (m.stats) {
        this.port.postMessage({peak: this.peak, rendered: this.rendered, rate: sampleRate});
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
      x.basurix_speaker_frequency(this.hz);
      this.synth = x;
    });
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    if (!this.synth) return true;  // silence until the module is there
    const at = this.synth.basurix_speaker_render(out.length);
    out.set(new Float32Array(this.synth.memory.buffer, at, out.length));
    for (let i = 0; i < out.length; ++i) this.peak = Math.max(this.peak, Math.abs(out[i]));
    this.rendered += out.length;
    return true;
  }
}

registerProcessor('basurix-speaker', BasurixSpeaker);

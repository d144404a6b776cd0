// frames.mjs - what the browser tests compare: a screenshot's pixels (PNG, decoded here with
// node's zlib), hashed as pavo-frames hashes a frame (--hashes: 64-bit FNV-1a of the frame
// buffer's bytes, bottom-up rows of blue, green, red, each row padded with zeros to 4 bytes), so
// that a screenshot is matched against thousands of exported frames without storing them.
import {execFileSync} from 'node:child_process';
import {inflateSync} from 'node:zlib';

// {width, height, rgba} of an 8-bit, non-interlaced PNG of colour type 2 (RGB) or 6 (RGBA).
export function decodePng(png) {
  if (png.readUInt32BE(0) !== 0x89504e47) throw new Error('not a PNG');
  let offset = 8, width = 0, height = 0, colourType = 0;
  const data = [];
  while (offset < png.length) {
    const length = png.readUInt32BE(offset);
    const type = png.toString('latin1', offset + 4, offset + 8);
    const body = png.subarray(offset + 8, offset + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      colourType = body[9];
      if (body[8] !== 8 || (colourType !== 2 && colourType !== 6) || body[12] !== 0) {
        throw new Error(`a PNG of depth ${body[8]}, colour type ${colourType}, interlace ${body[12]}`);
      }
    } else if (type === 'IDAT') {
      data.push(body);
    } else if (type === 'IEND') {
      break;
    }
    offset += 12 + length;
  }
  const channels = colourType === 6 ? 4 : 3;
  const stride = width * channels;
  const raw = inflateSync(Buffer.concat(data));
  const rgba = new Uint8Array(width * height * 4);
  let previous = new Uint8Array(stride), row = new Uint8Array(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; ++i) {
      const left = i >= channels ? row[i - channels] : 0;
      const up = previous[i];
      const upLeft = i >= channels ? previous[i - channels] : 0;
      let value = line[i];
      if (filter === 1) value += left;
      else if (filter === 2) value += up;
      else if (filter === 3) value += (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - upLeft, pa = Math.abs(p - left), pb = Math.abs(p - up), pc = Math.abs(p - upLeft);
        value += pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
      }
      row[i] = value & 0xff;
    }
    for (let x = 0; x < width; ++x) {
      for (let c = 0; c < 3; ++c) rgba[(y * width + x) * 4 + c] = row[x * channels + c];
      rgba[(y * width + x) * 4 + 3] = channels === 4 ? row[x * channels + 3] : 255;
    }
    [previous, row] = [row, previous];
  }
  return {width, height, rgba};
}

// The screenshot as pavo-frames hashes a frame of its size, as 16 hex digits.
export function frameHash({width, height, rgba}) {
  let lo = 0x84222325, hi = 0xcbf29ce4;
  const take = (byte) => {
    lo = (lo ^ byte) >>> 0;
    // times the FNV prime 2^40 + 0x1b3, modulo 2^64, in two 32-bit halves
    const low = lo * 0x1b3;
    const carry = Math.floor(low / 4294967296);
    hi = (Math.imul(hi, 0x1b3) + carry + (lo << 8)) >>> 0;
    lo = low >>> 0;
  };
  const padding = (4 - ((width * 3) % 4)) % 4;
  for (let y = height - 1; y >= 0; --y) {
    for (let x = 0; x < width; ++x) {
      const at = (y * width + x) * 4;
      take(rgba[at + 2]);
      take(rgba[at + 1]);
      take(rgba[at]);
    }
    for (let i = 0; i < padding; ++i) take(0);
  }
  return hi.toString(16).padStart(8, '0') + lo.toString(16).padStart(8, '0');
}

// Frame numbers by hash, for frames `first` to `last` of a width x height screen.
export function exportedHashes(pavoFrames, width, height, first, last) {
  const out = execFileSync(pavoFrames, ['--size', `${width}x${height}`, '--frames', `${first}-${last}`, '--hashes'],
                           {maxBuffer: 64 << 20});
  const frames = new Map();
  for (const line of out.toString().trim().split('\n')) {
    const [name, hash] = line.split(' ');
    frames.set(hash, Number(name.slice('frame-'.length)));
  }
  return frames;
}

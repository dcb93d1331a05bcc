// Characters that would let signed text read differently from what is signed: controls, format
// characters, line and paragraph separators and default-ignorable code points. A line feed is the
// one control a reader sees, so both operations leave it alone.
const HIDDEN = /[\p{Cc}\p{Cf}\p{Zl}\p{Zp}\p{Default_Ignorable_Code_Point}]/gu;

export const has_hidden_characters = (text) => [...text.matchAll(HIDDEN)].some(([found]) => found !== '\n');

// "\u" and four lower-case hex digits per UTF-16 code unit, so a character beyond the BMP becomes
// two escapes.
const escape_code_units = (character) =>
  character
    .split('')
    .map((unit) => `\\u${unit.charCodeAt(0).toString(16).padStart(4, '0')}`)
    .join('');

export const escape_hidden_characters = (text) =>
  text.replace(HIDDEN, (found) => (found === '\n' ? found : escape_code_units(found)));

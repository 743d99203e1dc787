'use strict';
// The modules as the page joins them: one function holds them all, so no two may declare one
// name (a second function of a name would silently replace the first); and the page as built,
// whose content security policy must name the digests of its script and style.
const test = require('node:test');
const assert = require('node:assert');
const crypto = require('node:crypto');
const fs = require('node:fs');
const path = require('node:path');

const source = path.join(__dirname, '../../host/page');
const modules = fs.readdirSync(source).filter((name) => name.endsWith('.js')).sort();

test('no two modules declare one name', () => {
  const declared = new Map();
  for (const module of modules) {
    const text = fs.readFileSync(path.join(source, module), 'utf8');
    for (const [, kind, name, names] of text.matchAll(
      /^(function|class|const|let|var)\s+(?:([\w$]+)|\{([^}]*)\})/gm)) {
      for (const one of name ? [name] : names.split(',').map((n) => n.trim()).filter(Boolean)) {
        const where = module + ' (' + kind + ')';
        assert.ok(!declared.has(one), `${one} in ${declared.get(one)} and in ${where}`);
        declared.set(one, where);
      }
    }
  }
  assert.ok(declared.has('start') && declared.has('parseOffset'), [...declared.keys()].join());
});

test('the built page lets its own script and style in by their digests, and nothing else',
     { skip: !process.env.ZDA_PAGE_DIR && 'ZDA_PAGE_DIR names no built page' }, () => {
  const built = process.env.ZDA_PAGE_DIR;
  const html = fs.readFileSync(path.join(built, 'page.html'), 'utf8');
  const script = fs.readFileSync(path.join(built, 'page.js'));
  const digest = (bytes) => crypto.createHash('sha256').update(bytes).digest('base64');
  const policy = /<meta http-equiv="Content-Security-Policy" content="([^"]*)">/.exec(html);
  assert.ok(policy, 'no content security policy');
  const style = fs.readFileSync(path.join(source, 'page.css'));
  assert.strictEqual(policy[1], "default-src 'none'; script-src 'sha256-" + digest(script) +
    "'; style-src 'sha256-" + digest(style) + "'; base-uri 'none'; form-action 'none'");
  // Every module is in the script, once, in a fixed order, and nothing ends its element early.
  const text = script.toString('utf8');
  const order = [...text.matchAll(/^\/\/ ([\w-]+\.js)$/gm)].map((m) => m[1]);
  assert.deepStrictEqual([...order].sort(), modules);
  assert.ok(!/<\/script|<!--/i.test(text), 'the script holds text that ends its element');
  // The places the program fills in are outside the script.
  assert.ok(html.includes('<script>@SCRIPT@</script>') && !text.includes('@'),
            'the script holds a place the program fills in');
});

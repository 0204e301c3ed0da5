'use strict';
// How much the running web intro costs the whole browser, and whether it keeps 60 steps a
// second on a weak machine: the site (build-web/site) in headless Chromium and Firefox ESR,
// the browser with every process it starts in a cgroup of its own (cgroup v1's cpu controller
// under /sys/fs/cgroup/cpu, or v2 under /sys/fs/cgroup). Unlimited, it prints the CPU that the
// browser takes while the intro runs (per cent of one core); then, in Chromium, the steps a
// second that the intro shows with the browser held to each CPU quota (0.3 CPU: 30 ms of every
// 100 ms). The goal: 60 steps a second at 0.2 CPU.
//
// Usage: node bench/web/web_cpu.js [SECONDS]   (as root; SECONDS measured per run, 10 by default)
const fs = require('node:fs');
const path = require('node:path');

const top = path.resolve(__dirname, '../..');
const h = require(path.join(top, 'tests/web/harness'));
const SECONDS = Number(process.argv[2] || 10);
const WARM_UP_MS = 4000;
const PERIOD_US = 100000;
const QUOTAS = [1.0, 0.5, 0.3, 0.2];
const BROWSERS = ['chromium', 'firefox'];
const TICKS_PER_SECOND = 100;  // /proc's clock ticks (USER_HZ)

// A cgroup of our own with the quota (null: none).
function makeCgroup(name, quota) {
  const v1 = fs.existsSync('/sys/fs/cgroup/cpu/cgroup.procs');
  const folder = v1 ? `/sys/fs/cgroup/cpu/${name}` : `/sys/fs/cgroup/${name}`;
  fs.mkdirSync(folder, {recursive: true});
  const quotaUs = quota === null ? -1 : Math.round(quota * PERIOD_US);
  if (v1) {
    fs.writeFileSync(path.join(folder, 'cpu.cfs_period_us'), String(PERIOD_US));
    fs.writeFileSync(path.join(folder, 'cpu.cfs_quota_us'), String(quotaUs));
  } else {
    fs.writeFileSync(path.join(folder, 'cpu.max'), `${quotaUs < 0 ? 'max' : quotaUs} ${PERIOD_US}`);
  }
  const remove = () => {
    try {
      fs.rmdirSync(folder);
    } catch (error) {
      // a process of the browser that has not quite gone yet: the folder stays
    }
  };
  return {folder, remove};
}

// The process and all its descendants, by pid.
function processTree(root) {
  const parents = new Map();
  for (const pid of fs.readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      const fields = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
      parents.set(Number(pid), Number(fields[1]));
    } catch (error) {
      // ended meanwhile
    }
  }
  const tree = [root];
  for (let i = 0; i < tree.length; ++i) {
    for (const [pid, parent] of parents) if (parent === tree[i]) tree.push(pid);
  }
  return tree;
}

// Moves the browser, with the processes it has started, into the cgroup; those it starts
// later are born there.
function enter(cgroup, pid) {
  for (const member of processTree(pid)) {
    try {
      fs.writeFileSync(path.join(cgroup.folder, 'cgroup.procs'), String(member));
    } catch (error) {
      // ended meanwhile
    }
  }
}

// CPU seconds used so far by the processes in the cgroup.
function cpuSeconds(folder) {
  let ticks = 0;
  for (const pid of fs.readFileSync(path.join(folder, 'cgroup.procs'), 'utf8').split('\n')) {
    if (pid === '') continue;
    try {
      const fields = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
      ticks += Number(fields[11]) + Number(fields[12]);  // utime and stime
    } catch (error) {
      // ended meanwhile
    }
  }
  return ticks / TICKS_PER_SECOND;
}

// Runs the intro in `browser` held to `quota` and returns its steps a second and the share of
// a core the browser took over SECONDS.
async function measure(browser, quota) {
  const cgroup = makeCgroup(`intro-web-bench-${process.pid}`, quota);
  process.env.INTRO_BROWSER = browser;
  const {server, address} = await h.serve();
  const {browser: running, close} = await h.launch();
  try {
    enter(cgroup, running.process().pid);
    const page = await running.newPage();
    await h.openQuestion(page, address);
    await page.click('#no');
    await page.waitForFunction(() => introTest.framesDrawn > 0, {timeout: 60000});
    await h.sleep(WARM_UP_MS);
    const state = () => page.evaluate(() => [introTest.framesDrawn, performance.now()]);
    const [drawn0, time0] = await state();
    const cpu0 = cpuSeconds(cgroup.folder);
    await h.sleep(SECONDS * 1000);
    const cpu1 = cpuSeconds(cgroup.folder);
    const [drawn1, time1] = await state();
    return {steps: (drawn1 - drawn0) * 1000 / (time1 - time0), cpu: (cpu1 - cpu0) / SECONDS};
  } finally {
    await close();
    server.kill();
    await h.sleep(500);
    cgroup.remove();
  }
}

async function main() {
  for (const browser of BROWSERS) {
    const {steps, cpu} = await measure(browser, null);
    console.log(`${browser}: the whole browser takes ${(cpu * 100).toFixed(1)} % of a core ` +
                `(${steps.toFixed(2)} steps a second)`);
  }
  for (const quota of QUOTAS) {
    const {steps} = await measure('chromium', quota);
    console.log(`chromium held to ${quota.toFixed(1)} CPU: ${steps.toFixed(2)} steps a second`);
  }
}

main().catch((error) => {
  console.error(`web_cpu.js: ${error.message}`);
  process.exit(1);
});

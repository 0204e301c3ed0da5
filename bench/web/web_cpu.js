'use strict';
// How much the running web intro costs the whole browser, and whether it keeps 60 steps a
// second on a weak machine: the site (build-web/site) in headless Chromium and Firefox ESR,
// the browser with every process it starts in a cgroup of its own (cgroup v1's cpu controller
// under /sys/fs/cgroup/cpu, or v2 under /sys/fs/cgroup). Unlimited, it prints the CPU that the
// browser takes while the intro runs (per cent of one core; in Chromium also the shares of its
// renderer and GPU processes); then, in Chromium, the steps a second that the intro shows with
// the browser held to each CPU quota (0.3 CPU: 30 ms of every 100 ms). The goal: 60 steps a
// second at 0.2 CPU. Last, the same for canvas_floor.html, which only puts a new 800 x 600
// frame into a canvas at every animation frame: what the browser spends on showing the frames,
// whatever the program does.
//
// The window is 1024 x 768, where the page shows the picture at its own size: in a smaller
// one (the 800 x 600 that a headless browser opens) the picture is scaled down, and the
// scaling costs the browser about a tenth of a core more.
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
const WINDOW = {width: 1024, height: 768};
const PROCESS_TYPES = ['renderer', 'gpu-process'];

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

// CPU seconds used so far by the processes in the cgroup: in all, and by each of
// PROCESS_TYPES (Chromium's --type=).
function cpuSeconds(folder) {
  const seconds = {all: 0};
  for (const pid of fs.readFileSync(path.join(folder, 'cgroup.procs'), 'utf8').split('\n')) {
    if (pid === '') continue;
    try {
      const fields = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
      const used = (Number(fields[11]) + Number(fields[12])) / TICKS_PER_SECOND;  // utime, stime
      const type = /--type=([a-z-]+)/.exec(fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8'));
      seconds.all += used;
      if (type && PROCESS_TYPES.includes(type[1])) seconds[type[1]] = (seconds[type[1]] || 0) + used;
    } catch (error) {
      // ended meanwhile
    }
  }
  return seconds;
}

// Opens the intro and answers its question, or opens the floor's page.
async function start(page, address, floor) {
  if (floor) {
    await page.goto(`${address}canvas_floor.html`);
  } else {
    await h.openQuestion(page, address);
    await page.click('#no');
  }
  await page.waitForFunction(() => introTest.framesDrawn > 0, {timeout: 60000});
}

// Runs the intro (or the floor's page) in `browser` held to `quota` and returns its steps a
// second and the shares of a core that the browser and its processes took over SECONDS.
async function measure(browser, quota, floor = false) {
  const cgroup = makeCgroup(`intro-web-bench-${process.pid}`, quota);
  const {server, address} = await h.serve(floor ? {folder: __dirname} : {});
  const {browser: running, close} = await h.launch(browser);
  try {
    enter(cgroup, running.process().pid);
    const page = await running.newPage();
    await page.setViewport(WINDOW);
    await start(page, address, floor);
    await h.sleep(WARM_UP_MS);
    const state = () => page.evaluate(() => [introTest.framesDrawn, performance.now()]);
    const [drawn0, time0] = await state();
    const cpu0 = cpuSeconds(cgroup.folder);
    await h.sleep(SECONDS * 1000);
    const cpu1 = cpuSeconds(cgroup.folder);
    const [drawn1, time1] = await state();
    const cpu = {};
    for (const key of Object.keys(cpu1)) cpu[key] = (cpu1[key] - (cpu0[key] || 0)) / SECONDS;
    return {steps: (drawn1 - drawn0) * 1000 / (time1 - time0), cpu};
  } finally {
    await close();
    server.kill();
    await h.sleep(500);
    cgroup.remove();
  }
}

const percent = (share) => `${((share || 0) * 100).toFixed(1)} %`;

// The whole browser's share and, where it has them, its renderer's and GPU process's.
function describeCpu(cpu) {
  const parts = PROCESS_TYPES.filter((type) => type in cpu)
                    .map((type) => `${type} ${percent(cpu[type])}`);
  return `${percent(cpu.all)} of a core${parts.length ? ` (${parts.join(', ')})` : ''}`;
}

async function report(what, floor) {
  for (const browser of BROWSERS) {
    const {steps, cpu} = await measure(browser, null, floor);
    console.log(`${what} in ${browser}: the whole browser takes ${describeCpu(cpu)}, ` +
                `${steps.toFixed(2)} steps a second`);
  }
  for (const quota of QUOTAS) {
    const {steps} = await measure('chromium', quota, floor);
    console.log(`${what} in chromium held to ${quota.toFixed(1)} CPU: ` +
                `${steps.toFixed(2)} steps a second`);
  }
}

async function main() {
  await report('the intro', false);
  await report('the canvas floor', true);
}

main().catch((error) => {
  console.error(`web_cpu.js: ${error.message}`);
  process.exit(1);
});

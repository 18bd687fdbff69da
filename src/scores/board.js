// Draws each board's chart from /api/boards: the best time of each day as a line and every entry
// of those days as a dot, drawn over the line. The tables beside the charts need none of this, and
// a chart's box stays hidden until it is drawn.
(function () {
  'use strict';
  if (typeof Chart === 'undefined') return;

  // Seconds as the tables write them: "45", "1:05", "1:02:07".
  function clock(seconds) {
    seconds = Math.round(seconds);
    if (seconds < 60) return String(seconds);
    var h = Math.floor(seconds / 3600);
    var m = Math.floor(seconds / 60) % 60;
    var s = seconds % 60;
    var two = function (n) { return (n < 10 ? '0' : '') + n; };
    return h > 0 ? h + ':' + two(m) + ':' + two(s) : m + ':' + two(s);
  }

  function draw(board) {
    var canvas = document.getElementById('chart-' + board.id);
    if (!canvas) return;
    // Shown before drawing, so that the chart takes the column's width.
    if (canvas.parentNode.hasAttribute('hidden')) canvas.parentNode.removeAttribute('hidden');
    var seen = {};
    var days = [];
    board.days.concat(board.spread).forEach(function (point) {
      if (!seen[point.day]) {
        seen[point.day] = true;
        days.push(point.day);
      }
    });
    days.sort();
    new Chart(canvas, {
      type: 'line',
      data: {
        labels: days,
        datasets: [
          {
            label: 'Best of the day',
            data: board.days.map(function (d) { return {x: d.day, y: d.best}; }),
            borderColor: '#1b7f3b',
            backgroundColor: '#1b7f3b',
            tension: 0,
            order: 1
          },
          {
            type: 'scatter',
            label: 'Every entry',
            data: board.spread.map(function (p) { return {x: p.day, y: p.time}; }),
            borderColor: 'rgba(40, 80, 200, 0.8)',
            backgroundColor: 'rgba(40, 80, 200, 0.45)',
            pointRadius: 4,
            order: 0
          }
        ]
      },
      options: {
        animation: false,
        // As wide as the column, from a desktop down to a phone, and never out of proportion.
        responsive: true,
        maintainAspectRatio: true,
        aspectRatio: 640 / 240,
        scales: {
          x: {type: 'category', offset: true, title: {display: true, text: 'day (UTC)'}},
          y: {
            beginAtZero: true,
            title: {display: true, text: 'time'},
            ticks: {callback: function (value) { return clock(value); }}
          }
        },
        plugins: {
          tooltip: {
            callbacks: {
              label: function (item) { return item.dataset.label + ': ' + clock(item.parsed.y); }
            }
          }
        }
      }
    });
  }

  fetch('/api/boards', {headers: {Accept: 'application/json'}})
    .then(function (response) { return response.ok ? response.json() : null; })
    .then(function (data) {
      if (data) data.boards.forEach(draw);
    });
})();

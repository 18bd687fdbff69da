// Draws each board's chart from /api/boards: the best time of each day as a line and every entry
// of those days as a dot, drawn over the line. The tables beside the charts need none of this.
(function () {
  'use strict';
  if (typeof Chart === 'undefined') return;

  function draw(board) {
    var canvas = document.getElementById('chart-' + board.id);
    if (!canvas) return;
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
        responsive: false,
        scales: {
          x: {type: 'category', offset: true, title: {display: true, text: 'day (UTC)'}},
          y: {beginAtZero: true, title: {display: true, text: 'seconds'}}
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

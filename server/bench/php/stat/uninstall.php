<?php
// The endpoint as a maker would write it by hand: one PDO connection per request, one INSERT per
// report, into a SQLite file beside the site (WAL, made by the benchmark before the run).
$db = new PDO('sqlite:' . __DIR__ . '/../../reports.db');
$db->setAttribute(PDO::ATTR_ERRMODE, PDO::ERRMODE_EXCEPTION);
$insert = $db->prepare('INSERT INTO reports (received_at, product, reason, os) VALUES (?, ?, ?, ?)');
$insert->execute([time(), $_GET['prj'] ?? '', $_GET['reason'] ?? '', $_GET['os'] ?? '']);
header('Content-Type: text/plain');
echo "OK\r\n";

// A choice in the filter form shows its view at once; a date typed in makes the period custom.
document.addEventListener("DOMContentLoaded", function () {
  var form = document.getElementById("filters");
  if (!form) return;
  form.querySelectorAll("select").forEach(function (select) {
    select.addEventListener("change", function () {
      if (select.name !== "period" || select.value !== "custom") form.submit();
    });
  });
  form.querySelectorAll("input[type=date]").forEach(function (input) {
    input.addEventListener("change", function () { form.elements.period.value = "custom"; });
  });
});
